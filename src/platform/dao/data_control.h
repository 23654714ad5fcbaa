#pragma once
// The data control: a database name and a record source (a table name); Refresh opens that
// table's records as the control's record set.
//
// The control reads the database that is already open: the table list binds the database it
// listed, and the record viewer refreshes on it, so one open file serves every table (for a
// protected file, one key derivation). Refreshing looks at the file on disk and opens it again
// only when the name changed or the file did (its path, size or modification time): a database
// replaced on disk is read anew. The database's path is resolved once per name.

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace kova::dao {

class DataControl {
public:
    std::string databaseName;
    std::string recordSource;

    // Binds `database`, opened from the path `name` as the user gave it, and sets databaseName
    // to `name`; no record set is open until the next refresh. Raises DaoError when the file
    // cannot be looked at.
    void bind(std::shared_ptr<Database> database, std::string name);

    // Opens the records of recordSource. Raises DaoError when the database does not open or has
    // no such table, or the table's records cannot be read; the previous record set is closed then.
    void refresh();
    // The same on the database open now, without looking at the file on disk again: for the
    // tables of one listing, read one after the other. Refreshes as refresh() when none is open
    // or databaseName is another.
    void refreshOpen();

    // Renews the open database's budget for what records reach through pointers, before a
    // person's request for one record (Database::renewPointedBudgets).
    void renewPointedBudgets()
    {
        if (database_)
            database_->renewPointedBudgets();
    }
    // The record set of the last successful refresh; raises DaoError when there is none.
    Recordset& recordset();

private:
    // The file as it was when it was opened: which file its path named, its size and its
    // modification time.
    struct FileState {
        std::filesystem::path path;
        std::optional<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>> seen;
        bool operator==(const FileState&) const = default;
    };
    static FileState stateOf(const std::filesystem::path& path);
    bool unchanged(const FileState& now) const;
    void openRecords();

    std::shared_ptr<Database> database_;
    std::string openedName_; // the databaseName that database_ was opened or bound under
    FileState opened_;
    std::unique_ptr<Recordset> recordset_;
};

} // namespace kova::dao
