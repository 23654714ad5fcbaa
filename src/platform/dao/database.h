#pragma once
// An open database and its TableDefs collection: local and linked tables and the system tables,
// ordered by name without regard to case. A name finds its table by a search in that order: the
// table of exactly that name, else the first one whose name differs only in case. Each table
// costs a small, fixed amount of memory: its catalog entry is the engine's own.

#include "platform/dao/database_design.h"
#include "platform/dao/table_def.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kova::jet {
class Database;
}

namespace kova::dao {

class OpenFiles;

class Database {
public:
    // Opens the file at a native path; raises DaoError with the reason when it does not open.
    // A protected file opens with `password`, or when that is empty with the password kept for
    // it in this run (password_store.h); a password that opens it is kept. Messages name the file
    // `shownAs` (the path as a person gave it), or its path when empty.
    explicit Database(const std::filesystem::path& path, std::string_view password = {}, std::string_view shownAs = {});
    // The tables of an engine already open: a salvage read's (salvage_database.h), whose catalog
    // holds what could be read of the file's own and the tables recovered from their definitions.
    Database(std::shared_ptr<jet::Database> engine, bool needsPassword);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const;
    // The pages read from the database's own file so far (not from the files its links name).
    std::uint64_t pagesRead() const;
    // Whether the file needed a password to open (a protected file).
    bool needsPassword() const { return needsPassword_; }
    // The database's file and the files its linked tables have opened so far, by identity
    // (device, inode).
    std::vector<std::pair<unsigned long long, unsigned long long>> fileIds() const;

    int tableDefCount() const { return static_cast<int>(tables_.size()); }
    // Raises DaoError (item not found) for an index out of range or a name not in the database.
    TableDef& tableDef(int index);
    TableDef& tableDef(std::string_view name);
    // The index of `table`, one of this database's table definitions, found by its place in the
    // collection (a constant cost); raises DaoError (item not found) for another table.
    int indexOf(const TableDef& table) const;

    // The relationships between the tables and the saved queries, read from the file at each
    // call (database_design.h). They never raise: what cannot be read gives its error in its place.
    Relations relations() const;
    QueryDefs queryDefs() const;

    // Renews the budget for what records reach through pointers, in this file and the files its
    // links opened: for a person's request for one record (jet::Database::renewPointedBudget).
    void renewPointedBudgets();

private:
    // The TableDefs collection, from the engine's catalog.
    void listTables();

    bool needsPassword_ = false;
    std::shared_ptr<jet::Database> engine_;
    std::shared_ptr<OpenFiles> files_; // the database and the files its links name
    std::vector<TableDef> tables_;
};

} // namespace kova::dao
