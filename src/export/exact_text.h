#pragma once
// The exact text forms of values for export: every digit a number holds, dates in ISO 8601,
// binary data whole.

#include "platform/jet/value.h"

#include <cstdint>
#include <span>
#include <string>

namespace kova::exporting {

// The decimal digits of an integer: "-32768", "255".
void appendInteger(std::string& out, std::int64_t value);

// The shortest digits that read back as the same number in the value's own width (32 bits for a
// float, 64 for a double), written without an exponent: "444.555", "-0", "0.00035134",
// "100000000000000000000000". NaN is "nan", the infinities "inf" and "-inf".
void appendNumber(std::string& out, double value);
void appendNumber(std::string& out, float value);
// The same for a JSON number, but a whole number of 2^63 or more in magnitude, which readers
// would take as an integer that does not fit 64 bits (1e100 would be 101 digits), is written in
// the shortest exponent form that reads back: "1e+100", "-1.5e+300". Not for NaN or infinities.
void appendJsonNumber(std::string& out, double value);
void appendJsonNumber(std::string& out, float value);

// The stored amount with exactly four digits after the point: "3.5000", "-1.0000".
void appendCurrency(std::string& out, jet::Currency value);

// "1899-12-30T00:00:00", with ".mmm" when the time has milliseconds; the proleptic Gregorian
// calendar, so also before 1900. A value outside 0001-01-01 .. 9999-12-31 has no calendar date
// and comes out as its number of days since 1899-12-30.
void appendDate(std::string& out, jet::DateTime value);
// An extended Date/Time digit for digit: "2021-06-14T12:45:00", with all seven digits of its
// 100-ns ticks when it has any ("...T12:45:00.6789000").
void appendDate(std::string& out, const jet::ExtendedDateTime& value);

// Lower-case hex, two digits a byte.
void appendHex(std::string& out, std::span<const std::uint8_t> bytes);
// Base64 with padding (RFC 4648).
void appendBase64(std::string& out, std::span<const std::uint8_t> bytes);

} // namespace kova::exporting
