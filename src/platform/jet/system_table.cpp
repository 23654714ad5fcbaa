/*
 * Finds a system table and its columns by exact name, walks its records and converts their values
 * to plain types.
 */
#include "platform/jet/system_table.h"

namespace kova::jet {

const CatalogEntry* findSystemTable(const Database& db, std::string_view name)
{
    for (const CatalogEntry& e : db.tables())
        if (e.type == ObjectType::LocalTable && e.name == name)
            return &e;
    return nullptr;
}

std::size_t requireColumn(const CatalogEntry& entry, const TableInfo& table, const char* name)
{
    const auto& columns = table.def.columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return i;
    damaged(table.def.page, "table '" + entry.name + "' has no column " + name);
}

void forEachRecord(Database& db, const TableInfo& table, const std::function<void(const RowData&)>& each)
{
    // Ascending indexes let seek go on from the current page instead of adding up the counts from
    // the first page again. An exception from each ends the walk.
    TableCursor cursor = db.cursor(table);
    for (std::uint64_t i = 0; cursor.seek(i); ++i)
        each(cursor.row());
}

std::string textOf(const Value& value)
{
    const std::string* s = std::get_if<std::string>(&value);
    return s ? *s : std::string();
}

std::int64_t numberOf(const Value& value)
{
    // The byte is unsigned, so 0xFF gives 255; the wider types keep their sign.
    if (auto p = std::get_if<std::uint8_t>(&value))
        return *p;
    if (auto p = std::get_if<std::int16_t>(&value))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&value))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&value))
        return *p;
    // Null and types that are not whole numbers end here, so a caller cannot tell them from a
    // stored 0.
    return 0;
}

std::vector<std::uint8_t> bytesOf(const Value& value)
{
    const Binary* b = std::get_if<Binary>(&value);
    return b ? b->bytes : std::vector<std::uint8_t>();
}

} // namespace kova::jet
