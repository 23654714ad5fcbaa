#pragma once
// An open database file: its header, its catalog of tables, and the tables' definitions, read
// on demand. Read-only: the file is opened for reading and no byte of it is ever changed.
// Not thread-safe: one thread uses a Database at a time.

#include "platform/jet/catalog.h"
#include "platform/jet/header.h"
#include "platform/jet/page_file.h"
#include "platform/jet/table_cursor.h"
#include "platform/jet/table_def.h"
#include "platform/jet/value.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kova::jet {

// A table's definition with what its columns need beyond it.
struct TableInfo {
    TableDef def;
    std::vector<std::uint8_t> resultTypes;  // per column: a calculated column's result type, else 0
    std::vector<std::string> complexTypes;  // per column: a complex column's type table, else ""
};

class Database {
public:
    // Opens and checks the file and reads its catalog; raises Error with the reason when the
    // file cannot be read.
    explicit Database(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return file_->path(); }
    Version version() const { return header_.version; }
    const Format& format() const { return formatOf(header_.version); }
    std::uint16_t codePage() const { return header_.codePage; }

    // Local and linked tables, system tables included, in catalog order.
    const std::vector<CatalogEntry>& tables() const { return tables_; }

    // The definition of a local or ODBC-linked table (not of a table linked to another file).
    std::shared_ptr<const TableInfo> table(const CatalogEntry& entry);

    // A cursor on the table's records. The table's pages and their record counts are kept for
    // the life of the database, so a table opened again moves without counting again.
    TableCursor cursor(const TableInfo& table);

    // The value of column `index` of a record read through a cursor.
    Value value(const TableInfo& table, const RowData& row, std::size_t index);
    std::vector<Value> values(const TableInfo& table, const RowData& row);

private:
    std::string complexTypeTable(std::uint32_t complexId);

    std::shared_ptr<PageFile> file_;
    Header header_;
    std::vector<CatalogEntry> tables_;
    std::map<std::int32_t, std::shared_ptr<const TableInfo>> cache_;
    std::map<std::uint32_t, std::shared_ptr<TablePages>> pages_; // by definition page
    std::uint64_t cachedPages_ = 0;                              // entries in pages_
    std::uint64_t definitionPages_ = 0; // pages of the definitions in cache_
    std::map<std::uint32_t, std::string> complexTypes_; // read from MSysComplexColumns once
    bool complexRead_ = false;
};

} // namespace kova::jet
