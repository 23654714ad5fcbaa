#pragma once
// One row of the table list: the record count right-aligned, a colon, three blanks, the name.
//
//   digits   1   2   3   4   5   6   7   8+
//   blanks  14  12  10   8   6   4   1   1  (8 or more digits keep only their last 7)
//
// The entry holds no colon before the one after the count, so the table name is the text after
// the first colon, with blanks removed at both ends.
//
// A table whose records a salvage read found in a damaged database has "~" just before its count
// ("~832", "~?"), in the blank before the count's first character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kova::tables {

// The entry for a table of `count` records.
std::string tableListEntry(std::int64_t count, std::string_view name);
// The entry for a table whose records could not be counted: "?" in the count column.
std::string uncountedTableListEntry(std::string_view name);
// The entry for a table that a salvage read found: `count` records read, or "?" without a count.
std::string salvagedTableListEntry(std::optional<std::int64_t> count, std::string_view name);
// Whether an entry is one of a salvage read's.
bool isSalvagedEntry(std::string_view entry);
// The table name that an entry names.
std::string tableNameFromEntry(std::string_view entry);

} // namespace kova::tables
