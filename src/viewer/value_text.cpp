/*
 * Turns a stored value into the text the record viewer shows. plainText picks the form by the type
 * the variant holds, with a helper for each form that needs more than a plain conversion, and
 * valueText then decides from the field's type whether withSign is applied. Record numbers take
 * the shorter way through numberText and signedNumberText, which use the same real-number form.
 */
#include "viewer/value_text.h"

#include "platform/jet/complex_text.h"
#include "viewer/date_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace kova::viewer {
namespace {

// Joins the call operators of several lambdas into one overload set, so that std::visit can choose
// among them by the type held.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// clang 14 does not deduce an aggregate's template arguments by itself.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Up to `digits` significant digits, as printf's "%.<digits>G" gives them in the "C" locale:
// no trailing zeros, exponent form with a sign and at least two digits outside the fixed range.
std::string realText(double value, int digits)
{
    if (value == 0)
        return "0"; // also for negative zero, which the original platform never printed as "-0"
    // Large enough for the 7 and 15 digits asked for here: sign, digits, point, leading zeros and
    // exponent stay well below 32 characters. With 15 digits, 0.5 gives "0.5" and 1e15 gives
    // "1E+15".
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, digits);
    std::string text(buffer.data(), result.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
}

// A number that is not negative gets a blank where the minus would stand: "5" becomes " 5", while
// "-5" stays as it is.
std::string withSign(const std::string& text)
{
    return text.starts_with('-') ? text : ' ' + text;
}

// Exact: the stored amount is a whole number of ten-thousandths.
std::string currencyText(jet::Currency currency)
{
    // The sign is taken off in unsigned arithmetic, because the lowest 64-bit amount has no
    // positive counterpart in signed arithmetic.
    const bool negative = currency.scaled < 0;
    const auto scaled = static_cast<std::uint64_t>(currency.scaled);
    const std::uint64_t magnitude = negative ? 0 - scaled : scaled;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    // Adding 10000 and dropping the first digit keeps leading zeros: 500 becomes 10500, then
    // "0500", then "05", so 10500 ten-thousandths read "1.05". A fraction of only zeros is erased
    // whole, and no point is written.
    std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty())
        text += '.' + fraction;
    return text;
}

// Zeros are cut only behind a point, so "100" stays whole, "1.500" becomes "1.5" and "2.00"
// becomes "2".
std::string trimmedDecimalText(const jet::Decimal& decimal)
{
    std::string text = jet::decimalText(decimal);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string dateTimeText(jet::DateTime value)
{
    const std::optional<jet::DateParts> parts = jet::dateParts(value);
    if (!parts) // outside the calendar of the years 1 to 9999: the stored number of days
        return realText(value.days, 15);
    // Day 0 of the stored count, which stands for a time without a date.
    const bool zeroDate = parts->year == 1899 && parts->month == 12 && parts->day == 30;
    const bool midnight = parts->hour == 0 && parts->minute == 0 && parts->second == 0 && parts->millisecond == 0;
    std::string text;
    if (!zeroDate)
        text = localDateText(parts->year, parts->month, parts->day);
    // A midnight on any other day shows the date alone. Day 0 shows its time even at midnight, as
    // the text would otherwise be empty.
    if (zeroDate || !midnight) {
        if (!text.empty())
            text += ' ';
        text += localTimeText(parts->hour, parts->minute, parts->second, parts->millisecond);
    }
    return text;
}

// Two hexadecimal digits a byte, the high half first. A value of 40 bytes shows 64 digits and then
// its full size; one of exactly 32 bytes is shown whole, without a size.
std::string binaryText(const jet::Binary& binary)
{
    constexpr std::size_t kShownBytes = 32;
    const std::size_t shown = std::min(binary.bytes.size(), kShownBytes);
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        text += kDigits[binary.bytes[i] >> 4];
        text += kDigits[binary.bytes[i] & 0xF];
    }
    if (binary.bytes.size() > kShownBytes)
        text += "\u2026 (" + std::to_string(binary.bytes.size()) + " bytes)";
    return text;
}

// The plain text of a value; empty for Null.
std::string plainText(const dao::Variant& value)
{
    // The generic lambda at the end takes the integer types; the others match their own lambda
    // exactly, which wins over a template. Multiple values and version histories are passed
    // plainText itself, so their items can be written in the same forms.
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](bool yes) { return std::string(yes ? "-1" : "0"); },
                          [](float number) { return realText(number, 7); },
                          [](double number) { return realText(number, 15); },
                          [](jet::Currency currency) { return currencyText(currency); },
                          [](jet::DateTime date) { return dateTimeText(date); },
                          [](const jet::ExtendedDateTime& date) { return dateTimeText(jet::extendedDate(date)); },
                          [](const std::string& text) { return text; },
                          [](const jet::Binary& binary) { return binaryText(binary); },
                          [](const jet::Guid& guid) { return jet::guidText(guid); },
                          [](const jet::Decimal& decimal) { return trimmedDecimalText(decimal); },
                          [](const jet::Attachments& files) { return jet::complexText(files); },
                          [](const jet::MultiValue& values) { return jet::complexText(values, plainText); },
                          [](const jet::VersionHistory& history) { return jet::complexText(history, plainText); },
                          [](auto integer) { return std::to_string(integer); },
                      },
                      value);
}

} // namespace

std::string valueText(int type, const dao::Variant& value)
{
    const std::string text = plainText(value);
    if ((type & 10) != 0 || (type & 12) != 0 || jet::isNull(value))
        return text;
    return withSign(text);
}

// Fifteen significant digits, with no blank for the sign: 3.0 gives "3" and 2.5 gives "2.5".
std::string numberText(double value)
{
    return realText(value, 15);
}

std::string signedNumberText(double value)
{
    return withSign(numberText(value));
}

} // namespace kova::viewer
