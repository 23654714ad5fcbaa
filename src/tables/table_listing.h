#pragma once
// The table listing of a database: an entry for each user table with its record count (or "?"
// when its records cannot be opened or counted), and the warnings about table names with
// blanks, as the table list shows them. The main window applies a listing to its controls,
// kova-list prints it, the database fuzz target drives it. Standard library only.

#include "platform/dao/data_control.h"
#include "platform/dao/database.h"

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::tables {

struct ListedTable {
    std::string name;
    // The table list entry: the record count right-aligned, or "?", and the name.
    std::string entry;
    // Why the records could not be counted; empty when they were.
    std::string countError;
    // The number of records, when they were counted.
    std::optional<std::int64_t> count;
    // The warnings to show once the entry is in the list.
    std::vector<std::string> warnings;
};

struct TableListing {
    std::shared_ptr<dao::Database> database;
    // The user tables (not system objects) in TableDefs order; a table whose definition cannot be
    // read gets no entry rather than a wrong one.
    std::vector<ListedTable> tables;
    // The warnings to show after the last entry.
    std::vector<std::string> warnings;
};

// Opens the database at `path` and lists its user tables, counting each table's records through
// `data` as the record viewer opens them: the data control is bound to the open database under
// the name `path`, so the file is opened once. Raises DaoError when the database does not open;
// any other error is a fault of the program and goes through.
TableListing listTables(const std::string& path, dao::DataControl& data);
// The same for a database already opened from `path` (after asking for its password, say).
TableListing listTables(std::shared_ptr<dao::Database> database, const std::string& path, dao::DataControl& data);
// The same, handing each entry to `take` as soon as its table is counted, so that what a listing
// holds does not grow with the number of tables (kova-list writes each line at once); returns the
// warnings to show after the last entry.
std::vector<std::string> listTables(const std::shared_ptr<dao::Database>& database, const std::string& path,
                                    dao::DataControl& data, const std::function<void(ListedTable&&)>& take);

} // namespace kova::tables
