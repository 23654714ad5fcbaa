#pragma once
// Column values as the engine hands them out, and the decoders from stored bytes.

#include "platform/jet/byte_budget.h"
#include "platform/jet/format.h"
#include "platform/jet/page_file.h"
#include "platform/jet/row.h"
#include "platform/jet/table_def.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kova::jet {

struct Currency {
    std::int64_t scaled; // the amount × 10000
    bool operator==(const Currency&) const = default;
};

// Days since 1899-12-30 00:00. The whole part (towards zero) is the day; the magnitude of the
// fraction is the time of day, also before 1899-12-30: -1.25 is 1899-12-29 06:00.
struct DateTime {
    double days;
    bool operator==(const DateTime&) const = default;
};

struct Guid {
    std::array<std::uint8_t, 16> bytes; // as stored: first three groups little-endian
    bool operator==(const Guid&) const = default;
};

struct Decimal {
    bool negative = false;
    std::array<std::uint32_t, 4> magnitude{}; // most significant word first
    std::uint8_t scale = 0;
    bool operator==(const Decimal&) const = default;
};

struct Binary {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Binary&) const = default;
};

// An extended Date/Time as stored, digit for digit: days since 0001-01-01, seconds of the day
// and 100-ns ticks. Export writes it exactly; the viewer shows it as the Date/Time that
// extendedDate gives.
struct ExtendedDateTime {
    std::int64_t days;
    std::int32_t seconds;
    std::int32_t ticks;
    bool operator==(const ExtendedDateTime&) const = default;
};

// The content of a complex column (type 0x12), read from the column's flat table: the rows
// whose parent key is the record's, in stored order.
struct Attachment {
    std::string name;               // FileName
    std::string type;               // FileType: the extension, "txt"
    std::vector<std::uint8_t> data; // the file's bytes, decoded from their stored form
    bool operator==(const Attachment&) const = default;
};
struct Attachments {
    std::vector<Attachment> files;
    bool operator==(const Attachments&) const = default;
};
// An append-only memo's earlier texts, each with the time it was written.
struct VersionEntry {
    std::string text;
    std::optional<DateTime> modified;
    bool operator==(const VersionEntry&) const = default;
};
struct VersionHistory {
    std::vector<VersionEntry> entries;
    bool operator==(const VersionHistory&) const = default;
};
struct MultiValue; // the values of a multi-value field: Values of one type, below

// std::monostate is Null. Text is UTF-8.
using Value = std::variant<std::monostate, bool, std::uint8_t, std::int16_t, std::int32_t, std::int64_t,
                           float, double, Currency, DateTime, std::string, Binary, Guid, Decimal,
                           ExtendedDateTime, Attachments, MultiValue, VersionHistory>;

struct MultiValue {
    std::vector<Value> values;
    bool operator==(const MultiValue&) const = default;
};

inline bool isNull(const Value& value) { return std::holds_alternative<std::monostate>(value); }

// What a column needs to be decoded beyond its descriptor, and what may still be taken: by this
// read (`budget`), and by the long values of all reads of the open database (`longValues`).
struct ValueContext {
    PageFile& file;
    const Format& format;
    std::uint16_t codePage;
    ByteBudget& budget;
    ByteBudget& longValues;
};

// The value of `column` in `row`; a complex column gives its stored key (Int32), which Database
// turns into its content. `resultType` is the stored type of a calculated column's
// result (0 for other columns). Raises Damaged when the value's bytes are inconsistent or take
// more than the context's budgets.
Value readValue(const ValueContext& context, const Row& row, const Column& column, std::uint8_t resultType);

// "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"
std::string guidText(const Guid& guid);
// Exact decimal text: "-" before negative values, `scale` digits after the point.
std::string decimalText(const Decimal& decimal);

struct DateParts {
    int year, month, day, hour, minute, second, millisecond;
};
// The Date/Time value of an extended Date/Time's parts: days since 0001-01-01, seconds of the
// day and 100-ns ticks. The last ticks of 9999-12-31 stay on that day.
DateTime extendedDate(std::int64_t days, std::int64_t seconds, std::int64_t ticks);

DateTime extendedDate(const ExtendedDateTime& value);

// The calendar date and time of a Date/Time value (proleptic Gregorian, time rounded to the
// millisecond, never past 9999-12-31 23:59:59.999); nothing when the value lies outside
// 0001-01-01 .. 9999-12-31, the range of the extended Date/Time type.
std::optional<DateParts> dateParts(DateTime value);
// The calendar date and time of an extended Date/Time, digit for digit (millisecond 0: the
// value's ticks are its own).
DateParts dateParts(const ExtendedDateTime& value);

} // namespace kova::jet
