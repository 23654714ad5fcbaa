#pragma once
// A table of a database as its TableDefs collection gives it: name, attributes, fields, and
// where its records are. A table linked to another Access file finds that file when its fields
// or records are first asked for, so that a missing link never fails the opening of the database
// (OpenFiles follows the link).

#include "platform/jet/database.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::dao {

// Attribute bits beyond the catalog's own flags.
inline constexpr std::uint32_t kSystemObject = 0x80000002;
inline constexpr std::uint32_t kAttachedTable = 0x40000000;
inline constexpr std::uint32_t kAttachedOdbc = 0x20000000;

struct FieldDef {
    std::string name;
    int type;
};

// The database and table definition that hold a table's records.
struct TableSource {
    std::shared_ptr<jet::Database> database;
    std::shared_ptr<const jet::TableInfo> table;
};

class OpenFiles;

class TableDef {
public:
    // `entry` is one of the catalog entries of the database that `files` holds open, which
    // keeps it for as long as the table definition lives.
    TableDef(std::shared_ptr<OpenFiles> files, const jet::CatalogEntry& entry);

    const std::string& name() const { return entry_->name; }
    std::uint32_t attributes() const;
    // Raises DaoError when the table's definition cannot be read (a damaged page, a missing link).
    const std::vector<FieldDef>& fields();
    // Where the records are; raises DaoError for an ODBC link or a link that cannot be followed.
    TableSource source();

private:
    TableSource definition();

    std::shared_ptr<OpenFiles> files_;
    const jet::CatalogEntry* entry_;
    std::optional<TableSource> source_;
    std::shared_ptr<const std::vector<FieldDef>> fields_; // shared with every table of the same definition
};

} // namespace kova::dao
