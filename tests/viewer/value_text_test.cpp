// The value text of every field type, as the field text box shows it (locale en_US, see main.cpp).

#include "platform/dao/field_type.h"
#include "viewer/value_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace kova;
using dao::Variant;

jet::Decimal decimal(bool negative, std::array<std::uint32_t, 4> magnitude, std::uint8_t scale)
{
    return jet::Decimal{negative, magnitude, scale};
}

jet::Binary bytes(std::size_t count)
{
    jet::Binary binary;
    for (std::size_t i = 0; i < count; ++i)
        binary.bytes.push_back(static_cast<std::uint8_t>(i));
    return binary;
}

const std::string k32BytesHex = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

struct Case {
    const char* name;
    int type;
    Variant value;
    std::string expected;
};

class ValueText : public ::testing::TestWithParam<Case> {};

TEST_P(ValueText, Text)
{
    EXPECT_EQ(viewer::valueText(GetParam().type, GetParam().value), GetParam().expected);
}

const std::vector<Case> kCases = {
    // Yes/No and BigInt take the signed number text; every other type the plain text.
    {"YesIsMinusOne", dao::kBoolean, true, "-1"},
    {"NoIsBlankZero", dao::kBoolean, false, " 0"},
    {"BigIntSigned", dao::kBigInt, std::int64_t{42}, " 42"},
    {"BigIntMinimum", dao::kBigInt, std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    {"ByteAsNumber", dao::kByte, std::uint8_t{255}, "255"},
    {"IntegerMinimum", dao::kInteger, std::int16_t{-32768}, "-32768"},
    {"Long", dao::kLong, std::int32_t{333333333}, "333333333"},

    // Null: empty for every type, also where the signed number text would apply.
    {"NullYesNo", dao::kBoolean, std::monostate{}, ""},
    {"NullBigInt", dao::kBigInt, std::monostate{}, ""},
    {"NullLong", dao::kLong, std::monostate{}, ""},
    {"NullDouble", dao::kDouble, std::monostate{}, ""},
    {"NullCurrency", dao::kCurrency, std::monostate{}, ""},
    {"NullDate", dao::kDate, std::monostate{}, ""},
    {"NullText", dao::kText, std::monostate{}, ""},
    {"NullMemo", dao::kMemo, std::monostate{}, ""},
    {"NullOle", dao::kLongBinary, std::monostate{}, ""},
    {"NullGuid", dao::kGuid, std::monostate{}, ""},
    {"NullDecimal", dao::kDecimal, std::monostate{}, ""},

    // Double: 15 significant digits, fixed while the exponent is from -4 to 14.
    {"DoubleFraction", dao::kDouble, 444.555, "444.555"},
    {"DoubleNegative", dao::kDouble, -2.5, "-2.5"},
    {"DoubleNegativeZero", dao::kDouble, -0.0, "0"},
    {"DoubleBinaryNoise", dao::kDouble, 0.1 + 0.2, "0.3"},
    {"DoubleThird", dao::kDouble, 1.0 / 3.0, "0.333333333333333"},
    {"DoubleFifteenDigits", dao::kDouble, 123456789012345.0, "123456789012345"},
    {"DoubleSixteenDigitsRound", dao::kDouble, 1234567890123456.0, "1.23456789012346E+15"},
    {"DoubleRoundsUpToExponent", dao::kDouble, 999999999999999.9, "1E+15"},
    {"DoubleLarge", dao::kDouble, 1e20, "1E+20"},
    {"DoubleThreeDigitExponent", dao::kDouble, -1e100, "-1E+100"},
    {"DoubleMaximum", dao::kDouble, std::numeric_limits<double>::max(), "1.79769313486232E+308"},
    {"DoubleSmallFixed", dao::kDouble, 0.0001, "0.0001"},
    {"DoubleSmallExponent", dao::kDouble, 0.00001, "1E-05"},
    {"DoubleSmallFraction", dao::kDouble, 1.5e-7, "1.5E-07"},

    // Single: 7 significant digits of the stored float.
    {"SingleFraction", dao::kSingle, 444.555f, "444.555"},
    {"SingleTenth", dao::kSingle, 0.1f, "0.1"},
    {"SingleSevenDigits", dao::kSingle, 1234567.0f, "1234567"},
    {"SingleEightDigits", dao::kSingle, 12345678.0f, "1.234568E+07"},
    {"SingleSmall", dao::kSingle, 1e-5f, "1E-05"},
    {"SingleNegativeZero", dao::kSingle, -0.0f, "0"},

    // Currency: exact, up to 4 decimals, no trailing zeros.
    {"CurrencyWhole", dao::kCurrency, jet::Currency{420000}, "42"},
    {"CurrencyHalf", dao::kCurrency, jet::Currency{35000}, "3.5"},
    {"CurrencyZero", dao::kCurrency, jet::Currency{0}, "0"},
    {"CurrencySmallestNegative", dao::kCurrency, jet::Currency{-1}, "-0.0001"},
    {"CurrencyMaximum", dao::kCurrency, jet::Currency{std::numeric_limits<std::int64_t>::max()},
     "922337203685477.5807"},
    {"CurrencyMinimum", dao::kCurrency, jet::Currency{std::numeric_limits<std::int64_t>::min()},
     "-922337203685477.5808"},

    // Decimal: exact, trailing zeros after the point dropped, zeros before it kept.
    {"DecimalTrailingZeros", dao::kDecimal, decimal(false, {0, 0, 0, 50325000}, 6), "50.325"},
    {"DecimalNegativeFraction", dao::kDecimal, decimal(true, {0, 0, 0, 5}, 1), "-0.5"},
    {"DecimalWholeTens", dao::kDecimal, decimal(false, {0, 0, 0, 100}, 0), "100"},
    {"DecimalNegativeZero", dao::kDecimal, decimal(true, {0, 0, 0, 0}, 3), "0"},
    {"DecimalAllDigits", dao::kDecimal, decimal(false, {0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 28),
     "7.9228162514264337593543950335"},

    // Date/Time: short date with the year in full, short time; date alone at midnight, time alone
    // on the zero date 1899-12-30.
    {"DateAtMidnight", dao::kDate, jet::DateTime{27293.0}, "9/21/1974"},
    {"DateWithTime", dao::kDate, jet::DateTime{27293.5}, "9/21/1974 12:00 PM"},
    {"ZeroDateMidnight", dao::kDate, jet::DateTime{0.0}, "12:00 AM"},
    {"ZeroDateTime", dao::kDate, jet::DateTime{0.75}, "6:00 PM"},
    {"DayBeforeZeroWithTime", dao::kDate, jet::DateTime{-1.25}, "12/29/1899 6:00 AM"},
    {"Before1900", dao::kDate, jet::DateTime{-45103.75}, "7/4/1776 6:00 PM"},
    {"YearOneHundred", dao::kDate, jet::DateTime{-657434.0}, "1/1/0100"},
    {"LastDay", dao::kDate, jet::DateTime{2958465.5}, "12/31/9999 12:00 PM"},
    // The ends of the extended Date/Time range: its first day, and its last tick, which the time
    // rounded to the millisecond would carry past the calendar's end.
    {"FirstDay", dao::kDate, jet::DateTime{-693593.0}, "1/1/0001"},
    {"FirstDayNoon", dao::kDate, jet::DateTime{-693593.5}, "1/1/0001 12:00 PM"},
    {"LastTick", dao::kDate, jet::extendedDate(3652058, 86399, 9999999), "12/31/9999 11:59 PM"},
    {"FirstTick", dao::kDate, jet::extendedDate(0, 0, 0), "1/1/0001"},
    {"BeforeFirstDay", dao::kDate, jet::DateTime{-693594.0}, "-693594"},
    // An extended Date/Time shows as the Date/Time it stands for.
    {"ExtendedDate", dao::kDate, jet::ExtendedDateTime{737954, 45900, 6789000}, "6/14/2021 12:45 PM"},
    {"OutsideCalendar", dao::kDate, jet::DateTime{3000000.5}, "3000000.5"},

    // Text and Memo as stored, in full; a zero character does not end a memo.
    {"Text", dao::kText, std::string("abc"), "abc"},
    {"TextLooksNegative", dao::kText, std::string("-5"), "-5"},
    {"TextEmpty", dao::kText, std::string(), ""},
    {"MemoWithZero", dao::kMemo, std::string("a\0b", 3), std::string("a\0b", 3)},
    {"MemoLong", dao::kMemo, std::string(70000, 'x'), std::string(70000, 'x')},

    {"Guid", dao::kGuid,
     jet::Guid{{0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91, 0x1D, 0x84, 0x38, 0xDD}},
     "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},

    // Binary and OLE: the first 32 bytes in upper-case hex, then the length when longer.
    {"BinaryShort", dao::kBinary, jet::Binary{{0x00, 0xAB, 0x7F}}, "00AB7F"},
    {"BinaryEmpty", dao::kBinary, jet::Binary{}, ""},
    {"BinaryExactly32", dao::kBinary, bytes(32), k32BytesHex},
    {"BinaryLonger", dao::kBinary, bytes(33), k32BytesHex + "\u2026 (33 bytes)"},
    {"OleLonger", dao::kLongBinary, bytes(22970), k32BytesHex + "\u2026 (22970 bytes)"},

    // Complex fields: files with their sizes, values as their type shows them (no sign: the
    // complex types are text-like), history entries with their dates; "; " between items.
    {"Attachments", dao::kAttachment,
     jet::Attachments{{{"photo.jpg", "jpg", bytes(12345).bytes}, {"notes.txt", "txt", bytes(3).bytes}}},
     "photo.jpg (12345 bytes); notes.txt (3 bytes)"},
    {"AttachmentsNone", dao::kAttachment, jet::Attachments{}, ""},
    {"MultiValueText", dao::kComplexText, jet::MultiValue{{std::string("value1"), std::string("value4")}},
     "value1; value4"},
    {"MultiValueNumbers", dao::kComplexDouble, jet::MultiValue{{1.5, -2.0, 1e20, std::monostate{}}},
     "1.5; -2; 1E+20; "},
    {"MultiValueGuid", dao::kComplexGuid,
     jet::MultiValue{{jet::Guid{{0x6A, 0x27, 0x39, 0x8E, 0xA8, 0xBC, 0xC4, 0x4A, 0x89, 0x1E, 0x49, 0x91, 0x1D, 0x84, 0x38, 0xDD}}}},
     "{8E39276A-BCA8-4AC4-891E-49911D8438DD}"},
    {"VersionHistory", dao::kLong,
     jet::VersionHistory{{{"first", jet::DateTime{27293.5}}, {"second", std::nullopt}}},
     "first (9/21/1974 12:00 PM); second"},
};

INSTANTIATE_TEST_SUITE_P(EveryType, ValueText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumberText, PlainAndSigned)
{
    EXPECT_EQ(viewer::numberText(2), "2");
    EXPECT_EQ(viewer::signedNumberText(2), " 2");
    EXPECT_EQ(viewer::numberText(2.5), "2.5");
    EXPECT_EQ(viewer::signedNumberText(2.5), " 2.5");
    EXPECT_EQ(viewer::signedNumberText(-3), "-3");
    EXPECT_EQ(viewer::signedNumberText(-0.0), " 0");
    EXPECT_EQ(viewer::signedNumberText(1e15), " 1E+15");
}

} // namespace
