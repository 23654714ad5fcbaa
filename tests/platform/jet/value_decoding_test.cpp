// Column values from hand-made Jet 4 rows: compressed Unicode text, Decimal (stored and
// calculated), Date/Time and Date/Time Extended, each decoded from the bytes the files hold.

#include "crafted_pages.h"

#include "platform/jet/value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kova::jet::test {
namespace {

// The value as text: text as it is, numbers exactly, dates to the millisecond (extended dates to
// their 100-ns ticks), other bytes in hex.
std::string text(const Value& value)
{
    if (isNull(value))
        return "null";
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* d = std::get_if<Decimal>(&value))
        return decimalText(*d);
    if (const auto* date = std::get_if<DateTime>(&value)) {
        const auto p = dateParts(*date);
        if (!p)
            return "outside the calendar";
        char out[32];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p->year, p->month, p->day, p->hour,
                      p->minute, p->second, p->millisecond);
        return out;
    }
    if (const auto* date = std::get_if<ExtendedDateTime>(&value)) {
        const DateParts p = dateParts(*date);
        char out[40];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d.%07d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second, static_cast<int>(date->ticks));
        return out;
    }
    if (const auto* b = std::get_if<Binary>(&value)) {
        std::string hex = "bytes ";
        for (std::uint8_t byte : b->bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        return hex;
    }
    return "another kind of value";
}

Column variable(std::uint8_t type)
{
    Column column;
    column.name = "Value";
    column.type = type;
    column.number = 0;
    column.varIndex = 0;
    return column;
}

Column fixed(std::uint8_t type, std::uint16_t length = 0, std::uint8_t scale = 0)
{
    Column column = variable(type);
    column.flags = 0x01;
    column.length = length;
    column.scale = scale;
    return column;
}

Column calculated(std::uint8_t type)
{
    Column column = variable(type);
    column.extFlags = 0xC0;
    return column;
}

// A calculated column's stored bytes: a 20-byte header whose u32 at +16 is the result's length.
ByteString calculatedResult(const ByteString& result)
{
    ByteString header(16);
    return header + le32(static_cast<std::uint32_t>(result.size())) + result;
}

ByteString extendedDate(std::string_view days, std::string_view seconds, std::string_view ticks)
{
    ByteString out = bytesOf(days) + bytesOf(":") + bytesOf(seconds) + bytesOf(ticks) + bytesOf(":7");
    out.push_back(0);
    return out;
}

ByteString le64(std::uint64_t value)
{
    return le32(static_cast<std::uint32_t>(value)) + le32(static_cast<std::uint32_t>(value >> 32));
}

// Bytes that do not spell a value of the column's type come out as they are stored.
const std::string kRaw = "the stored bytes";

struct ValueCase {
    const char* name;
    Column column;
    ByteString stored;          // the column's bytes in the row
    std::uint8_t resultType;    // of a calculated column
    std::string expected;
};

TEST(ValueDecoding, ValuesFromTheirStoredBytes)
{
    const ValueCase cases[] = {
        // Text: UTF-16LE, or after FF FE one byte a character, a zero byte switching to two.
        {"TextUtf16", variable(kText), utf16(u"Мир"), 0, "Мир"},
        {"TextCompressed", variable(kText), ByteString{0xFF, 0xFE, 0xE4, 0xE4, 0x6B, 0x6B, 0xF6, 0x73, 0x69, 0xE4}, 0,
         "ääkkösiä"},
        {"TextCompressedSwitchesTwice", variable(kText),
         ByteString{0xFF, 0xFE, 'a', 0x00, 0xA9, 0x03, 0xAC, 0x20, 0x00, 'b'}, 0, "aΩ€b"},
        {"TextCompressedEndsUncompressed", variable(kText), ByteString{0xFF, 0xFE, 'x', 0x00, 0x3A, 0x04}, 0, "xк"},
        {"TextCompressedOddByteDropped", variable(kText), ByteString{0xFF, 0xFE, 'x', 0x00, 0x41}, 0, "x"},
        {"TextCompressedEmpty", variable(kText), ByteString{0xFF, 0xFE}, 0, ""},
        {"TextSurrogatePair", variable(kText), utf16(u"a\U0001F600"), 0, "a\U0001F600"},
        {"TextLoneSurrogate", variable(kText), utf16(u"a") + ByteString{0x3D, 0xD8}, 0, "a\uFFFD"},

        // Decimal: a sign byte, then four u32 words, the most significant first; the scale is
        // the column's.
        {"DecimalScale6", fixed(kNumeric, 17, 6),
         ByteString{0x00} + le32(0) + le32(0) + le32(0x016A7C1C) + le32(0xE1EDF4F1), 0, "102030405060.654321"},
        {"DecimalNegativeOne", fixed(kNumeric, 17, 0), ByteString{0x80} + le32(0) + le32(0) + le32(0) + le32(1), 0,
         "-1"},
        {"DecimalHighWords", fixed(kNumeric, 17, 2), ByteString{0x00} + le32(1) + le32(0) + le32(0) + le32(5), 0,
         "792281625142643375935439503.41"},
        {"DecimalNegativeZero", fixed(kNumeric, 17, 3), ByteString{0x80} + le32(0) + le32(0) + le32(0) + le32(0), 0,
         "0.000"},
        // A calculated Decimal: +2 scale, +3 sign, +4 the high 32 bits, +8 the low 64 bits.
        {"CalculatedDecimal", calculated(kNumeric),
         calculatedResult(ByteString{0x00, 0x00, 2, 0x80} + le32(0) + le64(1234)), kNumeric, "-12.34"},
        {"CalculatedDecimalHighBits", calculated(kNumeric),
         calculatedResult(ByteString{0x00, 0x00, 0, 0x00} + le32(1) + le64(0)), kNumeric,
         "18446744073709551616"},
        {"CalculatedText", calculated(kText), calculatedResult(ByteString{0xFF, 0xFE, 'o', 'k'}), kText, "ok"},
        // A result of no bytes: Null for a date or a number (its inputs were Null), "" for text.
        {"CalculatedDateWithoutResult", calculated(kDateTime), calculatedResult(ByteString{}), kDateTime, "null"},
        {"CalculatedDecimalWithoutResult", calculated(kNumeric), calculatedResult(ByteString{}), kNumeric, "null"},
        {"CalculatedTextWithoutResult", calculated(kText), calculatedResult(ByteString{}), kText, ""},

        // Date/Time: days since 1899-12-30 as a double; before it the fraction still counts forward.
        {"DateTime", fixed(kDateTime, 8), le64(0x40DAA76000000000), 0, "1974-09-21 12:00:00.000"},
        {"DateTimeBefore1899", fixed(kDateTime, 8), le64(0xBFF4000000000000), 0, "1899-12-29 06:00:00.000"},

        // Date/Time Extended: days since 0001-01-01, seconds of the day and 100-ns units in digits.
        {"ExtendedDate", fixed(kExtDateTime, 42),
         extendedDate("0000000000000737954", "000000045900", "0000000"), 0, "2021-06-14 12:45:00.0000000"},
        {"ExtendedDateFraction", fixed(kExtDateTime, 42),
         extendedDate("0000000000000461831", "000000045900", "1234567"), 0, "1265-06-14 12:45:00.1234567"},
        {"ExtendedFirstTick", fixed(kExtDateTime, 42),
         extendedDate("0000000000000000000", "000000000000", "0000000"), 0, "0001-01-01 00:00:00.0000000"},
        {"ExtendedLastTick", fixed(kExtDateTime, 42),
         extendedDate("0000000000003652058", "000000086399", "9999999"), 0, "9999-12-31 23:59:59.9999999"},
        {"ExtendedLastDayNoon", fixed(kExtDateTime, 42),
         extendedDate("0000000000003652058", "000000043200", "0000000"), 0, "9999-12-31 12:00:00.0000000"},
        // Digits that name no day or time, or are no digits, stay bytes.
        {"ExtendedPastTheLastDay", fixed(kExtDateTime, 42),
         extendedDate("0000000000003652060", "000000000000", "0000000"), 0, kRaw},
        {"ExtendedNotDigits", fixed(kExtDateTime, 42),
         extendedDate("00000000000007379x4", "000000000000", "0000000"), 0, kRaw},
        {"ExtendedSecondsPastTheDay", fixed(kExtDateTime, 42),
         extendedDate("0000000000000737954", "000000086400", "0000000"), 0, kRaw},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableDef table;
        table.columns = {c.column};
        RowContent content;
        content.columns = 1;
        content.present = 1;
        if (c.column.fixed()) {
            content.fixed = c.stored;
        } else {
            table.varColumns = 1;
            content.variable = {c.stored};
        }
        const ByteString bytes = jet4Row(content);
        const Row row(Bytes(bytes, 1), kJet4Format, table);
        PagedFile pages(kJet4Format, {});
        ByteBudget budget(1 << 20), longValues(1 << 20);
        const ValueContext context{pages.file(), kJet4Format, 1252, budget, longValues};
        const std::string expected = c.expected == kRaw ? text(Binary{c.stored}) : c.expected;
        EXPECT_EQ(text(readValue(context, row, c.column, c.resultType)), expected);
    }
}

} // namespace
} // namespace kova::jet::test
