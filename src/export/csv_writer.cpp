#include "export/csv_writer.h"

#include "export/exact_text.h"

#include <type_traits>

namespace kova::exporting {
namespace {

void appendField(std::string& out, std::string_view text)
{
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        out.append(text.substr(at, quote - at));
        if (quote == std::string_view::npos)
            break;
        out += "\"\"";
        at = quote + 1;
    }
    out += '"';
}

void appendValue(std::string& out, const dao::Variant& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_integral_v<T>) {
                appendInteger(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                appendNumber(out, v);
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                appendCurrency(out, v);
            } else if constexpr (std::is_same_v<T, jet::DateTime>) {
                appendDate(out, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendField(out, v);
            } else if constexpr (std::is_same_v<T, jet::Binary>) {
                if (v.bytes.empty())
                    out += "\"\"";
                appendHex(out, v.bytes);
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                out += jet::guidText(v);
            } else {
                static_assert(std::is_same_v<T, jet::Decimal>);
                out += jet::decimalText(v);
            }
        },
        value);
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
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out.text += ',';
        appendValue(out.text, values[i]);
    }
    out.text += "\r\n";
    out.written();
}

} // namespace kova::exporting
