/*
 * Writes a JSON document as indented text by recursion: a container writes its brackets, commas
 * and line breaks and hands each item back to appendJson one level deeper. Keys and strings share
 * appendJsonString with the exported records.
 */
#include "export/json_text.h"

#include "export/json_lines_writer.h"

namespace kova::exporting {

void appendJson(std::string& out, const nlohmann::ordered_json& value, int depth)
{
    const auto newLine = [&](int level) {
        out += '\n';
        // At depth 0 the items are indented by two blanks and the closing bracket by none.
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    // An empty container fails this test and reaches dump(), which keeps its brackets together on
    // one line.
    if (value.is_object() && !value.empty()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            newLine(depth + 1);
            appendJsonString(out, key);
            out += ": ";
            appendJson(out, item, depth + 1);
        }
        newLine(depth);
        out += '}';
    } else if (value.is_array() && !value.empty()) {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ',';
            first = false;
            newLine(depth + 1);
            appendJson(out, item, depth + 1);
        }
        newLine(depth);
        out += ']';
    } else if (value.is_string()) {
        appendJsonString(out, value.get_ref<const std::string&>());
    } else {
        // Numbers, booleans, null and empty containers hold no text from the file.
        out += value.dump();
    }
}

} // namespace kova::exporting
