#include "platform/jet/value.h"

#include "platform/jet/long_value.h"
#include "platform/jet/text.h"

#include <cmath>

namespace kova::jet {
namespace {

Value decodeFixed(const ValueContext& context, std::uint8_t type, Bytes b, std::uint8_t scale)
{
    switch (type) {
    case kByte: return b.u8(0);
    case kInteger: return b.s16(0);
    case kLong: return b.s32(0);
    case kComplex: return b.s32(0);
    case kCurrency: return Currency{b.s64(0)};
    case kSingle: return b.f32(0);
    case kDouble: return b.f64(0);
    case kDateTime: return DateTime{b.f64(0)};
    case kBigInt: return b.s64(0);
    case kGuid: {
        Guid g{};
        for (std::size_t i = 0; i < 16; ++i)
            g.bytes[i] = b.u8(i);
        return g;
    }
    case kNumeric: {
        Decimal d;
        d.negative = b.u8(0) != 0;
        for (std::size_t i = 0; i < 4; ++i)
            d.magnitude[i] = b.u32(1 + 4 * i);
        d.scale = scale;
        return d;
    }
    case kText:
        return context.format.jet3 ? decodeCodePage(b, context.codePage) : decodeUnicodeText(b);
    default:
        return Binary{{b.data(), b.data() + b.size()}};
    }
}

// "DDDDDDDDDDDDDDDDDDD:SSSSSSSSSSSSFFFFFFF:7": days since 0001-01-01, seconds of the day and
// 100-ns units, as ASCII digits.
Value decodeExtendedDate(Bytes b)
{
    // The number that `n` digits at `at` spell; false for a byte that is not a digit, or as soon
    // as the number passes `limit` (19 digits would not fit in 64 bits).
    auto digits = [&](std::size_t at, std::size_t n, std::int64_t limit, std::int64_t& out) {
        out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c = b.u8(at + i);
            if (c < '0' || c > '9')
                return false;
            out = out * 10 + (c - '0');
            if (out > limit)
                return false;
        }
        return true;
    };
    std::int64_t days, seconds, ticks;
    if (b.size() < 39 || !digits(0, 19, 3652059, days) || !digits(20, 12, 86399, seconds)
        || !digits(32, 7, 9999999, ticks))
        return Binary{{b.data(), b.data() + b.size()}};
    return ExtendedDateTime{days, static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(ticks)};
}

// The calendar date of a day counted from 1899-12-30 (proleptic Gregorian; H. Hinnant's
// algorithm, from days since 1970-01-01).
void civilDate(std::int64_t day, DateParts& parts)
{
    std::int64_t z = day - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    parts.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    parts.month = static_cast<int>(m);
    parts.day = static_cast<int>(d);
}

constexpr std::int64_t kDaysTo18991230 = 693593; // from 0001-01-01

// A calculated column stores its result behind a 20-byte header (u32 result length at +16).
Value decodeCalculated(const ValueContext& context, Bytes stored, std::uint8_t resultType, std::uint8_t scale)
{
    if (stored.size() < 20)
        return std::monostate{};
    const std::size_t length = stored.u32(16);
    Bytes data = stored.sub(20, std::min(length, stored.size() - 20));
    // A result of no bytes is no value (its inputs were Null), whatever its type but text, where
    // it is the empty text.
    if (data.size() == 0 && resultType != kText && resultType != kMemo)
        return std::monostate{};
    switch (resultType) {
    case kBoolean: return data.size() >= 1 && data.u8(0) != 0;
    case kNumeric: {
        // +2 scale, +3 sign (0x80 negative), +4 high 32 bits, +8 low 64 bits of the magnitude.
        if (data.size() < 16)
            return Binary{{data.data(), data.data() + data.size()}};
        Decimal d;
        d.scale = data.u8(2);
        d.negative = (data.u8(3) & 0x80) != 0;
        const std::uint64_t low = data.u64(8);
        d.magnitude = {0, data.u32(4), static_cast<std::uint32_t>(low >> 32), static_cast<std::uint32_t>(low)};
        return d;
    }
    case kText:
    case kMemo: return decodeUnicodeText(data);
    case kByte: case kInteger: case kLong: case kCurrency: case kSingle: case kDouble:
    case kDateTime: case kBigInt: case kGuid: {
        Column result;
        result.type = resultType;
        if (data.size() < fixedSize(result))
            return Binary{{data.data(), data.data() + data.size()}};
        return decodeFixed(context, resultType, data, scale);
    }
    default:
        return Binary{{data.data(), data.data() + data.size()}};
    }
}

} // namespace

Value readValue(const ValueContext& context, const Row& row, const Column& column, std::uint8_t resultType)
{
    if (column.type == kBoolean && !column.calculated())
        return row.bit(column);
    std::optional<Bytes> stored = row.bytes(column);
    if (!stored)
        return std::monostate{};
    Bytes b = *stored;
    context.budget.take(b.size(), b.page());

    if (column.calculated()) {
        if (resultType == kMemo || column.type == kMemo) {
            if (b.empty())
                return std::string();
            std::vector<std::uint8_t> data = readLongValue(context.file, context.format, b, context.budget, context.longValues);
            return decodeCalculated(context, Bytes(data, b.page()), kMemo, column.scale);
        }
        return decodeCalculated(context, b, resultType ? resultType : column.type, column.scale);
    }

    switch (column.type) {
    case kMemo:
    case kOle: {
        // A zero-length value has no header at all.
        std::vector<std::uint8_t> data;
        if (!b.empty())
            data = readLongValue(context.file, context.format, b, context.budget, context.longValues);
        if (column.type == kOle)
            return Binary{std::move(data)};
        Bytes text(data, b.page());
        return context.format.jet3 ? decodeCodePage(text, context.codePage) : decodeUnicodeText(text);
    }
    case kExtDateTime:
        return decodeExtendedDate(b);
    default:
        if (column.fixed() && b.size() < fixedSize(column))
            damaged(b.page(), "a fixed value is shorter than its type");
        return decodeFixed(context, column.type, b, column.scale);
    }
}

std::string guidText(const Guid& guid)
{
    // The first three groups are little-endian numbers, the last two bytes in their order.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "{00000000-0000-0000-0000-000000000000}";
    std::size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        if (text[at] == '-')
            ++at;
        const std::uint8_t byte = guid.bytes[static_cast<std::size_t>(kOrder[i])];
        text[at++] = kDigits[byte >> 4];
        text[at++] = kDigits[byte & 0x0F];
    }
    return text;
}

std::string decimalText(const Decimal& decimal)
{
    // Long division of the 128-bit magnitude by 10, one digit at a time.
    std::array<std::uint32_t, 4> words = decimal.magnitude;
    std::string digits;
    auto isZero = [&] { return words[0] == 0 && words[1] == 0 && words[2] == 0 && words[3] == 0; };
    while (!isZero()) {
        std::uint64_t remainder = 0;
        for (auto& w : words) {
            std::uint64_t current = (remainder << 32) | w;
            w = static_cast<std::uint32_t>(current / 10);
            remainder = current % 10;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    }
    const std::size_t scale = decimal.scale;
    if (digits.size() <= scale)
        digits = std::string(scale + 1 - digits.size(), '0') + digits;
    if (scale > 0)
        digits = digits.substr(0, digits.size() - scale) + "." + digits.substr(digits.size() - scale);
    bool zero = digits.find_first_not_of("0.") == std::string::npos;
    return (decimal.negative && !zero ? "-" : "") + digits;
}

DateTime extendedDate(const ExtendedDateTime& value)
{
    return extendedDate(value.days, value.seconds, value.ticks);
}

DateParts dateParts(const ExtendedDateTime& value)
{
    DateParts parts{};
    civilDate(value.days - kDaysTo18991230, parts);
    parts.hour = value.seconds / 3600;
    parts.minute = value.seconds / 60 % 60;
    parts.second = value.seconds % 60;
    return parts;
}

DateTime extendedDate(std::int64_t days, std::int64_t seconds, std::int64_t ticks)
{
    constexpr std::int64_t kLastDay = 3652058; // 9999-12-31
    const double day = static_cast<double>(days - kDaysTo18991230);
    const double time = (static_cast<double>(seconds) + static_cast<double>(ticks) / 1e7) / 86400.0;
    const double value = day < 0 ? day - time : day + time;
    // So far from 1899 a day count holds the time to some 40 microseconds: the last ticks of
    // 9999-12-31 would round to the midnight after it, outside the calendar. They stay on it.
    if (days == kLastDay && value >= day + 1)
        return DateTime{std::nextafter(day + 1, 0.0)};
    return DateTime{value};
}

std::optional<DateParts> dateParts(DateTime value)
{
    constexpr std::int64_t kFirstDay = -693593; // 0001-01-01
    constexpr std::int64_t kLastDay = 2958465;  // 9999-12-31
    const double v = value.days;
    // Before the first day, a time of day counts back from it: -693593.5 is its noon.
    if (!std::isfinite(v) || v <= static_cast<double>(kFirstDay - 1) || v >= static_cast<double>(kLastDay + 1))
        return std::nullopt;
    double whole = std::trunc(v);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(v - whole) * 86400000.0));
    auto day = static_cast<std::int64_t>(whole);
    if (ms >= 86400000) { // the time rounded up to the next midnight, a day later...
        if (day == kLastDay) { // ...but the calendar ends with the last millisecond of its last day
            ms = 86400000 - 1;
        } else {
            ms -= 86400000;
            day += 1;
        }
    }
    DateParts parts{};
    civilDate(day, parts);
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

} // namespace kova::jet
