/*
 * Writes records as CSV rows. The constructor builds the header row once, begin sends it, and
 * record appends one row for each call. Each value passes through appendValue, which decides about
 * quotes, while appendText makes the bare text; textOf wraps appendText for the complex values,
 * whose finished text may itself need quotes.
 */
#include "export/csv_writer.h"

#include "export/exact_text.h"
#include "platform/jet/complex_text.h"

#include <type_traits>

namespace kova::exporting {
namespace {

// Empty text is quoted too, since a bare empty field means Null. Otherwise only a comma, quote or
// line break brings quotes: a"b becomes "a""b".
void appendField(std::string& out, std::string_view text)
{
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        // In the last round quote is npos, and substr cuts the huge length down to the rest of the
        // text. A quote at the very end leaves at equal to the size, which substr still accepts.
        out.append(text.substr(at, quote - at));
        if (quote == std::string_view::npos)
            break;
        out += "\"\"";
        at = quote + 1;
    }
    out += '"';
}

// The text of a value: every digit a number holds, dates in ISO 8601, binary data in hex, text
// as it is; empty for Null.
void appendText(std::string& out, const dao::Variant& value);

// Also the callback that jet::complexText gets for inner values, so it and appendText call each
// other; that is why appendText is declared ahead.
std::string textOf(const dao::Variant& value)
{
    std::string text;
    appendText(text, value);
    return text;
}

void appendText(std::string& out, const dao::Variant& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) {
                // bool is an integral type as well, so this branch must stay ahead of the next one
                // or Yes/No would come out as 1 and 0.
                out += v ? "true" : "false";
            } else if constexpr (std::is_integral_v<T>) {
                appendInteger(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                appendNumber(out, v);
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                appendCurrency(out, v);
            } else if constexpr (std::is_same_v<T, jet::DateTime> || std::is_same_v<T, jet::ExtendedDateTime>) {
                appendDate(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += v;
            } else if constexpr (std::is_same_v<T, jet::Binary>) {
                appendHex(out, v.bytes);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                out += jet::guidText(v);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                out += jet::decimalText(v);
            } else if constexpr (std::is_same_v<T, jet::Attachments>) {
                out += jet::complexText(v);
            } else {
                // Stops the build when a new value type has no branch of its own, instead of
                // letting it fall in here.
                static_assert(std::is_same_v<T, jet::MultiValue> || std::is_same_v<T, jet::VersionHistory>);
                out += jet::complexText(v, textOf);
            }
        },
        value);
}

// A field: Null is the only unquoted empty one. Text, and the texts of complex values, are
// quoted where they need it; no other value's text holds a comma, quote or line break.
void appendValue(std::string& out, const dao::Variant& value)
{
    // The order matters: a zero-length binary has empty hex text, which would read as Null, so it
    // is caught before the general case and written as a quoted empty field.
    if (const auto* text = std::get_if<std::string>(&value))
        appendField(out, *text);
    else if (std::holds_alternative<jet::Attachments>(value) || std::holds_alternative<jet::MultiValue>(value)
             || std::holds_alternative<jet::VersionHistory>(value))
        appendField(out, textOf(value));
    else if (const auto* binary = std::get_if<jet::Binary>(&value); binary && binary->bytes.empty())
        out += "\"\"";
    else
        appendText(out, value);
}

} // namespace

CsvWriter::CsvWriter(const std::vector<dao::FieldDef>& fields)
{
    const std::vector<std::string> names = exportedNames(fields);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            header_ += ',';
        appendField(header_, names[i]);
    }
    header_ += "\r\n";
}

void CsvWriter::begin(Output& out)
{
    out.text += header_;
    out.written();
}

void CsvWriter::record(Output& out, const std::vector<dao::Variant>& values)
{
    // The row's width comes from values, so they must match the constructor's fields in number and
    // order to stay under their headings.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.text += ',';
        appendValue(out.text, values[i]);
    }
    out.text += "\r\n";
    // Called only after the line break, so the text ends with a whole row at that point.
    out.written();
}

} // namespace kova::exporting
