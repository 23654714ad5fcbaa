#pragma once
// Names in the SQL text of saved queries, written as Access writes them.

#include <string>
#include <string_view>

namespace kova::jet {

// Appends the name as it is when it is a plain word (letters, digits and "_", not starting with a
// digit, not a word of the SQL grammar), else in brackets. Names of objects cannot hold brackets:
// one that does is SQL text already, and is appended as it is.
void appendSqlName(std::string& out, std::string_view name);

} // namespace kova::jet
