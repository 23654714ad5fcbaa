#pragma once
// A JSON document as text that is safe to print anywhere: indented two blanks a level, keys in
// the document's order, every control character of a string escaped (C0, DEL and C1, which a
// terminal would act on, and the bidirectional controls and line separators, which mislead a
// reader: files::hiddenControl) and every byte that is not well-formed UTF-8 replaced by U+FFFD, so the
// text is always valid JSON whatever names a database file holds.

#include <nlohmann/json.hpp>

#include <string>

namespace kova::exporting {

// Appends `value` to `out` as it stands at nesting level `depth` (its inner lines indented one
// level deeper, its closing bracket at `depth`), with no line end after it.
void appendJson(std::string& out, const nlohmann::ordered_json& value, int depth);

} // namespace kova::exporting
