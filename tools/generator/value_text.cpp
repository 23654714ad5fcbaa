/*
 * Renders a value as text according to its column kind, reading only the member that this kind
 * uses. expectedText() recomputes a single cell through ValueSource and renders it the same way,
 * so the expected text of a cell is available without the written table.
 */
#include "value_text.h"

#include "text_encoding.h"
#include "value_source.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace kova::generator {
namespace {

// Without a precision, to_chars gives the fewest digits that read back as the same F. So F
// matters: 0.1 held as a float prints as 0.1, but widened to double first it would print as
// 0.10000000149011612.
template <typename F>
std::string shortestText(F value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string currencyText(std::int64_t scaled)
{
    // Negating as unsigned also works for the lowest 64-bit value. The sign is printed on its own
    // because -50 has a whole part of 0 and must still read -0.0050.
    const std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", scaled < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000), static_cast<unsigned long long>(magnitude % 10000));
    return buffer;
}

// Days since 1899-12-30: the whole part (towards zero) is the day, the fraction's magnitude
// the time of day.
std::string dateText(double days)
{
    const double day = std::trunc(days);
    // Rounds because a fraction of a day is seldom exact in binary. For -2.25 the day is -2 and
    // the time 0.25, or 21600 seconds: 1899-12-28 06:00:00.
    auto seconds = static_cast<long>(std::llround(std::abs(days - day) * 86400.0));
    // 1899-12-30 lies 25569 days before 1970-01-01, where sys_days starts.
    const std::chrono::sys_days date = std::chrono::sys_days(std::chrono::days(-25569)) + std::chrono::days(static_cast<long>(day));
    const std::chrono::year_month_day ymd(date);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

std::string hexText(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string guidText(const std::vector<std::uint8_t>& b)
{
    char buffer[40];
    // The first three groups are stored little-endian, so their bytes print in reverse; the last
    // eight print as stored. `b` must hold 16 bytes.
    std::snprintf(buffer, sizeof buffer, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buffer;
}

} // namespace

std::optional<std::string> valueText(ColumnKind kind, const Value& value)
{
    // A Null has no text at all, which keeps it apart from an empty string.
    if (value.null)
        return std::nullopt;
    switch (kind) {
    case ColumnKind::YesNo:
        return value.flag ? "true" : "false";
    case ColumnKind::Byte:
    case ColumnKind::Integer:
    case ColumnKind::Long:
        return std::to_string(value.integer);
    case ColumnKind::Currency:
        return currencyText(value.integer);
    case ColumnKind::Single:
        return shortestText(static_cast<float>(value.real));
    case ColumnKind::Double:
        return shortestText(value.real);
    case ColumnKind::DateTime:
        return dateText(value.real);
    case ColumnKind::Text:
    case ColumnKind::Memo:
        return toUtf8(value.text);
    case ColumnKind::Ole:
        return hexText(value.bytes);
    case ColumnKind::Guid:
        return guidText(value.bytes);
    }
    return std::nullopt;
}

// Each call builds a ValueSource, which checks the whole table again and raises if it is unfit.
// For many cells, one ValueSource together with valueText() avoids the repeated work.
std::optional<std::string> expectedText(const TableDescription& table, std::uint64_t liveRow, std::size_t column)
{
    Value value;
    ValueSource(table).value(liveRow, column, value);
    return valueText(table.columns.at(column).kind, value);
}

} // namespace kova::generator
