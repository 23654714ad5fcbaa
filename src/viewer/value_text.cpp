#include "viewer/value_text.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace kova::viewer {
namespace {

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
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, digits);
    std::string text(buffer.data(), result.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
}

std::string withSign(const std::string& text)
{
    return text.starts_with('-') ? text : ' ' + text;
}

// Exact: the stored amount is a whole number of ten-thousandths.
std::string currencyText(jet::Currency currency)
{
    const bool negative = currency.scaled < 0;
    const auto scaled = static_cast<std::uint64_t>(currency.scaled);
    const std::uint64_t magnitude = negative ? 0 - scaled : scaled;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    if (!fraction.empty())
        text += '.' + fraction;
    return text;
}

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

// The locale's short date, with the year in full: the short forms of many locales give two
// digits ("M/d/yy"), which cannot tell 1874 from 1974, and stored dates run from the year 100.
QString shortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

std::string dateTimeText(jet::DateTime value)
{
    const std::optional<jet::DateParts> parts = jet::dateParts(value);
    if (!parts) // outside the calendar of the years 1 to 9999: the stored number of days
        return realText(value.days, 15);
    const QLocale locale = QLocale::system();
    const QDate date(parts->year, parts->month, parts->day);
    const QTime time(parts->hour, parts->minute, parts->second, parts->millisecond);
    const bool zeroDate = date == QDate(1899, 12, 30);
    QString text;
    if (!zeroDate)
        text = locale.toString(date, shortDateFormat(locale));
    if (zeroDate || time != QTime(0, 0)) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += locale.toString(time, QLocale::ShortFormat);
    }
    return text.toStdString();
}

std::string binaryText(const jet::Binary& binary)
{
    constexpr std::size_t kShownBytes = 32;
    const std::size_t shown = std::min(binary.bytes.size(), kShownBytes);
    std::string text = QByteArray(reinterpret_cast<const char*>(binary.bytes.data()), static_cast<qsizetype>(shown))
                           .toHex()
                           .toUpper()
                           .toStdString();
    if (binary.bytes.size() > kShownBytes)
        text += "\u2026 (" + std::to_string(binary.bytes.size()) + " bytes)";
    return text;
}

// The plain text of a value; empty for Null.
std::string plainText(const dao::Variant& value)
{
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](bool yes) { return std::string(yes ? "-1" : "0"); },
                          [](float number) { return realText(number, 7); },
                          [](double number) { return realText(number, 15); },
                          [](jet::Currency currency) { return currencyText(currency); },
                          [](jet::DateTime date) { return dateTimeText(date); },
                          [](const std::string& text) { return text; },
                          [](const jet::Binary& binary) { return binaryText(binary); },
                          [](const jet::Guid& guid) { return jet::guidText(guid); },
                          [](const jet::Decimal& decimal) { return trimmedDecimalText(decimal); },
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

std::string numberText(double value)
{
    return realText(value, 15);
}

std::string signedNumberText(double value)
{
    return withSign(numberText(value));
}

} // namespace kova::viewer
