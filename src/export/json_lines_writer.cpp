/*
 * Turns a record's values into the text of one JSON object. JsonObjects prepares the key pieces
 * once from the field list; its append then sets each piece before a value written by
 * appendJsonValue, which picks the form by the type the variant holds and calls itself for nested
 * values. Field names, text values and attachment names go through appendJsonString, which does
 * the escaping. JsonLinesWriter adds the line end and reports the finished record to the Output.
 */
#include "export/json_lines_writer.h"

#include "export/exact_text.h"
#include "platform/files/ansi_text.h"

#include <cmath>
#include <type_traits>

namespace kova::exporting {
namespace {

// Bytes that a JSON string holds as they are: printable ASCII but the quote and the backslash.
bool plain(unsigned char c)
{
    // Bytes from 0x80 up are not plain either, so that appendJsonString checks each multi-byte
    // sequence before copying it.
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

void appendEscape(std::string& out, unsigned code)
{
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(code >> shift) & 0xF];
}

// A JSON array of `items`, each written by `write`.
template <typename Item, typename Write>
void appendArray(std::string& out, const std::vector<Item>& items, const Write& write)
{
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        write(items[i]);
    }
    out += ']';
}

} // namespace

void appendJsonValue(std::string& out, const dao::Variant& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                // bool is an integral type too, so this branch must stay ahead of the integral
                // one, or Yes would be written by appendInteger.
                out += v ? "true" : "false";
            } else if constexpr (std::is_integral_v<T>) {
                appendInteger(out, v);
            } else if constexpr (std::is_floating_point_v<T>) {
                const bool finite = std::isfinite(v);
                if (finite) {
                    appendJsonNumber(out, v);
                } else {
                    out += '"';
                    appendNumber(out, v);
                    out += '"';
                }
            } else if constexpr (std::is_same_v<T, jet::Currency>) {
                // Left unquoted, since the fixed four decimals are already a valid JSON number.
                appendCurrency(out, v);
            } else if constexpr (std::is_same_v<T, jet::DateTime> || std::is_same_v<T, jet::ExtendedDateTime>) {
                out += '"';
                appendDate(out, v);
                out += '"';
            } else if constexpr (std::is_same_v<T, std::string>) {
                appendJsonString(out, v);
            } else if constexpr (std::is_same_v<T, jet::Binary>) {
                out += '"';
                // Base64 has no character that JSON escapes, so the plain quotes around it are
                // enough.
                appendBase64(out, v.bytes);
                out += '"';
            } else if constexpr (std::is_same_v<T, jet::Guid>) {
                out += '"';
                out += jet::guidText(v);
                out += '"';
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                out += jet::decimalText(v);
            } else if constexpr (std::is_same_v<T, jet::Attachments>) {
                appendArray(out, v.files, [&](const jet::Attachment& file) {
                    out += "{\"name\":";
                    appendJsonString(out, file.name);
                    out += ",\"type\":";
                    appendJsonString(out, file.type);
                    out += ",\"data\":\"";
                    appendBase64(out, file.data);
                    out += "\"}";
                });
            } else if constexpr (std::is_same_v<T, jet::MultiValue>) {
                appendArray(out, v.values, [&](const dao::Variant& item) { appendJsonValue(out, item); });
            } else {
                // A type added to the variant without a branch of its own stops the build here
                // instead of being taken for a history.
                static_assert(std::is_same_v<T, jet::VersionHistory>);
                appendArray(out, v.entries, [&](const jet::VersionEntry& entry) {
                    out += "{\"text\":";
                    appendJsonString(out, entry.text);
                    out += ",\"modified\":";
                    // An entry without a time still gets the key, with null, so all entries have
                    // the same shape.
                    if (entry.modified)
                        appendJsonValue(out, *entry.modified);
                    else
                        out += "null";
                    out += '}';
                });
            }
        },
        value);
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t at = 0;
    // Each turn copies a run of plain bytes in one append, then handles the one character that
    // ended it. Every path past the run moves `at` forward, so the loop ends.
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && plain(static_cast<unsigned char>(text[end])))
            ++end;
        out.append(text.substr(at, end - at));
        if (end == text.size())
            break;
        at = end;
        const auto c = static_cast<unsigned char>(text[at]);
        // The `continue` statements go on with the outer loop; the `break` of the default leaves
        // only the switch, for the cases below.
        switch (c) {
        case '"': out += "\\\""; ++at; continue;
        case '\\': out += "\\\\"; ++at; continue;
        case '\n': out += "\\n"; ++at; continue;
        case '\r': out += "\\r"; ++at; continue;
        case '\t': out += "\\t"; ++at; continue;
        default: break;
        }
        if (c < 0x80) { // the other C0 controls and DEL
            appendEscape(out, c);
            ++at;
            continue;
        }
        const std::size_t length = files::wellFormedLength(text.substr(at));
        if (length == 0) {
            appendEscape(out, 0xFFFD);
            ++at;
        } else if (const char32_t hidden = files::hiddenControl(text.substr(at, length))) {
            appendEscape(out, hidden);
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    out += '"';
}

JsonObjects::JsonObjects(const std::vector<dao::FieldDef>& fields)
{
    const std::vector<std::string> names = exportedNames(fields);
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string key = i == 0 ? "{" : ",";
        appendJsonString(key, names[i]);
        key += ':';
        keys_.push_back(std::move(key));
    }
}

void JsonObjects::append(std::string& out, const std::vector<dao::Variant>& values) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // keys_ is indexed unchecked, so a record must not have more values than there were
        // fields, and they must come in field order.
        out += keys_[i];
        appendJsonValue(out, values[i]);
    }
    // The opening brace is part of the first key piece, so a record without values has to write
    // both.
    out += values.empty() ? "{}" : "}";
}

void JsonLinesWriter::begin(Output&)
{
}

void JsonLinesWriter::record(Output& out, const std::vector<dao::Variant>& values)
{
    objects_.append(out.text, values);
    // The line end goes in before written(), which closes the record there and may flush the
    // buffer.
    out.text += '\n';
    out.written();
}

} // namespace kova::exporting
