/*
 * Appends the text of single values to the caller's string, leaving what is already there.
 * Floating-point numbers go through std::to_chars in scientific form, which gives the shortest
 * digits that read back, and appendPlain then moves the point to remove the exponent. Dates are
 * split by jet::dateParts and put together from zero-padded numbers. Nothing here adds quotes or
 * separators; that is left to the writers.
 */
#include "export/exact_text.h"

#include <charconv>
#include <cmath>

namespace kova::exporting {
namespace {

// `scientific`, as std::to_chars writes it ("-1.2345e+02"), without the exponent.
void appendPlain(std::string& out, std::string_view scientific)
{
    // The sign is taken off first so that the digits can be handled alike for both signs; this
    // also keeps the minus of -0.
    if (scientific.front() == '-') {
        out += '-';
        scientific.remove_prefix(1);
    }
    const std::size_t e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    int exponent = 0;
    std::string_view exponentText = scientific.substr(e + 1);
    // std::from_chars takes a minus sign but not a plus.
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    std::string digits;
    digits += mantissa.front();
    // A single digit comes without a point, as in "1e+23", so there is nothing more to take.
    if (mantissa.size() > 2)
        digits += mantissa.substr(2); // after "d."
    // May be zero or negative. "1.2345e+02" has the digits 12345 and point 3, which gives 123.45.
    const int point = exponent + 1; // digits before the point
    const int count = static_cast<int>(digits.size());
    if (point <= 0) {
        // "3.5134e-04" has point -3: three zeros follow "0." and the result is 0.00035134.
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        // "1e+23" has one digit and point 24, so 23 zeros fill it up to the units.
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
}

// Number stays the value's own type because the shortest digits depend on it: the float 0.1 gives
// "0.1", but widened to double it would give 0.10000000149011612.
template <typename Number>
void appendFloating(std::string& out, Number value)
{
    // NaN and the infinities must leave here, as their text has no exponent for appendPlain to
    // find.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The longest shortest form of a double, such as -1.7976931348623157e+308, has 24 characters,
    // so the buffer always suffices.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    appendPlain(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// The whole numbers that readers take as integers too large for 64 bits get an exponent.
template <typename Number>
void appendJsonFloating(std::string& out, Number value)
{
    // The test is on the magnitude, so -2^63 gets an exponent although it would fit.
    if (std::isfinite(value) && std::fabs(value) >= 0x1p63) { // never has a fraction there
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        out.append(buffer, result.ptr);
        return;
    }
    appendFloating(out, value);
}

// Pads but never cuts: 7 at width 2 is "07", and a longer number keeps its digits. The value must
// not be negative, since the zeros would land before the minus.
void appendPadded(std::string& out, int value, int width)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<int>(result.ptr - buffer);
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), '0');
    out.append(buffer, result.ptr);
}

// "YYYY-MM-DDTHH:MM:SS"
void appendSeconds(std::string& out, const jet::DateParts& parts)
{
    appendPadded(out, parts.year, 4);
    out += '-';
    appendPadded(out, parts.month, 2);
    out += '-';
    appendPadded(out, parts.day, 2);
    out += 'T';
    appendPadded(out, parts.hour, 2);
    out += ':';
    appendPadded(out, parts.minute, 2);
    out += ':';
    appendPadded(out, parts.second, 2);
}

} // namespace

void appendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void appendNumber(std::string& out, double value)
{
    appendFloating(out, value);
}

void appendNumber(std::string& out, float value)
{
    appendFloating(out, value);
}

void appendJsonNumber(std::string& out, double value)
{
    appendJsonFloating(out, value);
}

void appendJsonNumber(std::string& out, float value)
{
    appendJsonFloating(out, value);
}

void appendCurrency(std::string& out, jet::Currency value)
{
    // The magnitude as unsigned, so that the smallest amount has one too.
    const bool negative = value.scaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.scaled)
                                             : static_cast<std::uint64_t>(value.scaled);
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude / 10000);
    // The sign is written apart from the whole part, which can be zero: a scaled value of -5000 is
    // "-0.5000", and its 0 alone would lose the minus.
    if (negative)
        out += '-';
    out.append(buffer, result.ptr);
    out += '.';
    // The padding keeps the place of the digits: 10500 is 1 and 500, written "1.0500".
    appendPadded(out, static_cast<int>(magnitude % 10000), 4);
}

void appendDate(std::string& out, jet::DateTime value)
{
    const std::optional<jet::DateParts> parts = jet::dateParts(value);
    if (!parts) {
        appendNumber(out, value.days);
        return;
    }
    appendSeconds(out, *parts);
    if (parts->millisecond != 0) {
        out += '.';
        // 5 milliseconds must become ".005", not ".5".
        appendPadded(out, parts->millisecond, 3);
    }
}

void appendDate(std::string& out, const jet::ExtendedDateTime& value)
{
    const jet::DateParts parts = jet::dateParts(value);
    appendSeconds(out, parts);
    if (value.ticks != 0) {
        out += '.';
        appendPadded(out, value.ticks, 7);
    }
}

void appendHex(std::string& out, std::span<const std::uint8_t> bytes)
{
    constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    // Grows the string once and then fills it in place; at marks where the new digits begin, after
    // the caller's text.
    out.resize(at + 2 * bytes.size());
    char* p = out.data() + at;
    for (const std::uint8_t b : bytes) {
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 0xF];
    }
}

void appendBase64(std::string& out, std::span<const std::uint8_t> bytes)
{
    constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four 6-bit digits: 4D 61 6E gives "TWFu".
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += kDigits[(group >> 6) & 63];
        out += kDigits[group & 63];
    }
    // One or two bytes can remain. Missing bits count as zero and "=" fills the group to four: 4D
    // gives "TQ==", 4D 61 gives "TWE=".
    if (const std::size_t left = bytes.size() - i; left > 0) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (left == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += left == 2 ? kDigits[(group >> 6) & 63] : '=';
        out += '=';
    }
}

} // namespace kova::exporting
