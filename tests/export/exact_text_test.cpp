// The exact text forms: numbers with every digit and no exponent, currency with four decimals,
// ISO 8601 dates before 1900 and with milliseconds, hex and base64.

#include "export/exact_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

using namespace kova;
using namespace kova::exporting;

// A template, so that a float reaches appendNumber as a float: widened to double first, 0.1f would
// need the digits 0.10000000149011612.
template <typename F>
std::string numberText(F value)
{
    std::string out;
    appendNumber(out, value);
    return out;
}

// Shortest means the fewest digits that give the same double again: 1e23 is stored as a slightly
// smaller number, yet the digit 1 and 23 zeros read back to it, while 0.1 + 0.2 needs 17 digits to
// differ from 0.3. Negative zero keeps its sign.
TEST(ExactText, DoublesHaveTheShortestDigitsThatReadBackWithoutExponent)
{
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& c : {Case{444.555, "444.555"}, Case{0, "0"}, Case{-0.0, "-0"}, Case{-94.43, "-94.43"},
                          Case{0.00035134, "0.00035134"}, Case{1e23, "100000000000000000000000"},
                          Case{0.1 + 0.2, "0.30000000000000004"}, Case{5e-324, nullptr},
                          Case{std::numeric_limits<double>::quiet_NaN(), "nan"},
                          Case{-std::numeric_limits<double>::infinity(), "-inf"}}) {
        if (c.text == nullptr) // 5e-324: 323 zeros after the point, then 5
            EXPECT_EQ(numberText(c.value), "0." + std::string(323, '0') + "5");
        else
            EXPECT_EQ(numberText(c.value), c.text);
    }
}

TEST(ExactText, SinglesHaveTheDigitsOfTheirOwnWidth)
{
    // The nearest float is exactly 804983.375, but 804983.4 is enough to find it again among
    // floats.
    EXPECT_EQ(numberText(804983.4f), "804983.4");
    EXPECT_EQ(numberText(0.1f), "0.1");
    EXPECT_EQ(numberText(3.4028235e38f), "340282350000000000000000000000000000000");
    EXPECT_EQ(numberText(std::numeric_limits<float>::infinity()), "inf");
}

// JSON readers take a number without point or exponent as an integer, which past 64 bits some
// refuse (1e100 would be 101 digits): those numbers take the shortest exponent form that reads
// back; every other number keeps its digits without exponent.
TEST(ExactText, JsonNumbersTooLargeForAnIntegerTakeAnExponent)
{
    struct Case {
        double value;
        const char* text;
    };
    // The border is 2^63. The double just below it has the shortest digits 9223372036854775, which
    // filled up with zeros still fit a signed 64-bit integer. Those of 2^63 itself would fill up
    // to 9223372036854776000, past the largest such integer, so it takes the exponent, and -2^63
    // does the same. Small numbers such as 1e-7 have a point and need none.
    for (const Case& c : {Case{1e100, "1e+100"}, Case{-1e100, "-1e+100"}, Case{1e-7, "0.0000001"},
                          Case{123.5, "123.5"}, Case{0x1p53, "9007199254740992"}, Case{-0.0, "-0"},
                          Case{std::nextafter(0x1p63, 0.0), "9223372036854775000"},
                          Case{0x1p63, "9.223372036854776e+18"}, Case{-0x1p63, "-9.223372036854776e+18"},
                          Case{1e23, "1e+23"}, Case{1.7976931348623157e308, "1.7976931348623157e+308"},
                          Case{444.555, "444.555"}}) {
        std::string out;
        appendJsonNumber(out, c.value);
        EXPECT_EQ(out, c.text) << c.text;
        double back = 0;
        std::from_chars(out.data(), out.data() + out.size(), back);
        // Compares by value, and -0.0 equals 0.0, so the sign of zero is checked by the text
        // alone.
        EXPECT_EQ(back, c.value) << out;
    }
    for (const auto& [value, text] : {std::pair{3.4028235e38f, "3.4028235e+38"}, std::pair{804983.4f, "804983.4"},
                                      std::pair{1e10f, "10000000000"}}) {
        std::string out;
        appendJsonNumber(out, value);
        EXPECT_EQ(out, text);
    }
}

// The integer counts ten-thousandths. For -1 the whole part is 0, so the sign has to come from the
// number and not from that part; the smallest 64-bit value has no positive counterpart to be
// negated into.
TEST(ExactText, CurrencyHasFourDecimals)
{
    struct Case {
        std::int64_t scaled;
        const char* text;
    };
    for (const Case& c : {Case{35000, "3.5000"}, Case{-10000, "-1.0000"}, Case{-1, "-0.0001"}, Case{0, "0.0000"},
                          Case{std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"}}) {
        std::string out;
        appendCurrency(out, jet::Currency{c.scaled});
        EXPECT_EQ(out, c.text);
    }
}

TEST(ExactText, DatesInIso8601)
{
    struct Case {
        double days;
        const char* text;
    };
    // Days count from 1899-12-30, and below zero the fraction still runs forward within its day:
    // -1.25 is one day back, then a quarter of a day on, 06:00. Milliseconds appear only when
    // there are some. 2958465.9999999 lies 8.64 ms before midnight, so .991 and no step into year
    // 10000; 3e6 is past year 9999 and comes out as the plain number.
    for (const Case& c : {Case{0, "1899-12-30T00:00:00"}, Case{-1.25, "1899-12-29T06:00:00"},
                          Case{-36522, "1800-01-01T00:00:00"}, Case{-693593, "0001-01-01T00:00:00"},
                          Case{44000.5 + 1.5 / 86400, "2020-06-18T12:00:01.500"},
                          Case{2958465.9999999, "9999-12-31T23:59:59.991"}, Case{3e6, "3000000"}}) {
        std::string out;
        appendDate(out, jet::DateTime{c.days});
        EXPECT_EQ(out, c.text) << c.days;
    }
}

// Extended dates digit for digit, never through a double: all seven digits of the ticks.
TEST(ExactText, ExtendedDatesWithTheirSevenDigits)
{
    struct Case {
        jet::ExtendedDateTime value;
        const char* text;
    };
    // The three parts are days from 0001-01-01, seconds of the day and ticks of 100 ns: 45900
    // seconds are 12:45:00. A double counting 737954 days has steps of about 10 microseconds and
    // would lose the last ticks. A single tick keeps its leading zeros, and no ticks means no
    // fraction.
    for (const Case& c : {Case{{737954, 45900, 6789000}, "2021-06-14T12:45:00.6789000"},
                          Case{{737954, 45900, 0}, "2021-06-14T12:45:00"},
                          Case{{461831, 45900, 1}, "1265-06-14T12:45:00.0000001"},
                          Case{{0, 0, 0}, "0001-01-01T00:00:00"},
                          Case{{3652058, 86399, 9999999}, "9999-12-31T23:59:59.9999999"}}) {
        std::string out;
        appendDate(out, c.value);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ExactText, BinaryInHexAndBase64)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* hex;
        const char* base64;
    };
    // The lengths 0, 1, 2 and 4 cover no output, two padding signs, one, and a full group followed
    // by a padded one. 0xFF and 0xFB give the digits / and +, which tell the standard alphabet
    // from the one for URLs; the byte 0x00 keeps both its hex zeros.
    for (const Case& c : {Case{{}, "", ""}, Case{{0xFF}, "ff", "/w=="}, Case{{0x00, 0x10}, "0010", "ABA="},
                          Case{{'M', 'a', 'n', 0xFB}, "4d616efb", "TWFu+w=="}}) {
        std::string hex, base64;
        appendHex(hex, c.bytes);
        appendBase64(base64, c.bytes);
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(base64, c.base64);
    }
}

} // namespace
