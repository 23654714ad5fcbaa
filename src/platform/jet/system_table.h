#pragma once
// Reading Access's own tables (MSysRelationships, MSysQueries) through the open database: the
// table by its name, its columns by theirs, and their values as the readers want them.

#include "platform/jet/catalog.h"
#include "platform/jet/database.h"
#include "platform/jet/value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::jet {

// The local table of exactly that name, or null when the database has none.
const CatalogEntry* findSystemTable(const Database& db, std::string_view name);

// The index of the column of exactly that name in the table of `entry`; raises Damaged when the
// table has none.
std::size_t requireColumn(const CatalogEntry& entry, const TableInfo& table, const char* name);

// Calls `each` with every record of the table, in stored order, once.
void forEachRecord(Database& db, const TableInfo& table, const std::function<void(const RowData&)>& each);

std::string textOf(const Value& value);      // text; empty for Null or any other type
std::int64_t numberOf(const Value& value);   // a whole number of any width; 0 otherwise
std::vector<std::uint8_t> bytesOf(const Value& value); // binary; empty otherwise

} // namespace kova::jet
