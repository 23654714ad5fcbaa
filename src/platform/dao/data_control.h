#pragma once
// The data control: a database name and a record source (a table name); Refresh opens that
// table's records as the control's record set. The open database is kept while the name and
// the file stay the same, so that refreshing table after table does not read the catalog again.

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kova::dao {

class DataControl {
public:
    std::string databaseName;
    std::string recordSource;

    // Raises DaoError when the database does not open or has no such table, or the table's
    // records cannot be read; the previous record set is closed then.
    void refresh();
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
    struct OpenFile {
        std::filesystem::path path;
        std::filesystem::file_time_type modified;
        std::uintmax_t size;
        bool operator==(const OpenFile&) const = default;
    };

    std::shared_ptr<Database> database_;
    OpenFile opened_{};
    std::unique_ptr<Recordset> recordset_;
};

} // namespace kova::dao
