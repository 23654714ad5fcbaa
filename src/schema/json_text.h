#pragma once
// A JSON document as text that is safe to print anywhere: indented two blanks a level, keys in
// the document's order, every control character of a string escaped (C0, DEL and C1, which a
// terminal would act on) and every byte that is not well-formed UTF-8 replaced by U+FFFD, so the
// text is always valid JSON whatever names a database file holds.

#include <nlohmann/json.hpp>

#include <string>

namespace kova::schema {

std::string jsonText(const nlohmann::ordered_json& document);

} // namespace kova::schema
