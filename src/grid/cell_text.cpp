/*
 * Turns field values into text for display. wholeText gives a value's full text; cellText cuts
 * such text to one short line, and tabSafeText keeps its length but blanks tabs and line breaks.
 */
#include "grid/cell_text.h"

#include "platform/dao/field_type.h"
#include "viewer/value_text.h"

#include <algorithm>
#include <variant>

namespace kova::grid {

QString wholeText(int type, const dao::Variant& value)
{
    if (const auto* binary = std::get_if<jet::Binary>(&value))
        return QStringLiteral("(%1 bytes)").arg(static_cast<qulonglong>(binary->bytes.size()));
    QString text = QString::fromStdString(viewer::valueText(type, value));
    // Only number types lose a leading space, and only one; in a text field the space belongs to
    // the value.
    if (text.startsWith(QLatin1Char(' ')) && isNumberType(type))
        text.remove(0, 1);
    return text;
}

QString cellText(const QString& whole)
{
    QString line;
    const qsizetype n = whole.size();
    // One place more than the limit, for the ellipsis.
    line.reserve(std::min(n, kCellLength + 1));
    for (qsizetype i = 0; i < n && line.size() < kCellLength; ++i) {
        const QChar c = whole[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break: "a\r\nb" becomes three characters, with a single mark in
            // the middle.
            if (c == QLatin1Char('\r') && i + 1 < n && whole[i + 1] == QLatin1Char('\n'))
                ++i;
            line += QChar(kLineBreakMark);
        } else {
            line += c;
        }
    }
    if (line.size() >= kCellLength && whole.size() > kCellLength)
        line += QChar(u'\u2026');
    return line;
}

QString tabSafeText(const QString& whole)
{
    QString text = whole;
    // Replaced one for one, so CR LF becomes two spaces.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return text;
}

// Yes/No counts as a number here; types not listed, such as dates, do not.
bool isNumberType(int type)
{
    switch (type) {
    case dao::kBoolean: case dao::kByte: case dao::kInteger: case dao::kLong: case dao::kCurrency:
    case dao::kSingle: case dao::kDouble: case dao::kBigInt: case dao::kDecimal:
        return true;
    default:
        return false;
    }
}

} // namespace kova::grid
