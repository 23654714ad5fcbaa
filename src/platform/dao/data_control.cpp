/*
 * Keeps one database open across refreshes and opens the record set of the chosen table on it. A
 * full refresh first compares the file's present state with the one noted at opening; the lighter
 * one compares the name only.
 */
#include "platform/dao/data_control.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/workspace.h"

#include <sys/stat.h>

namespace kova::dao {

// One stat call; a file that cannot be looked at has no state, so it never equals one opened.
DataControl::FileState DataControl::stateOf(const std::filesystem::path& path)
{
    FileState state{path};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        state.seen = {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return state;
}

bool DataControl::unchanged(const FileState& now) const
{
    // Two states without a stat result would compare equal, so a result is required first.
    return now.seen && now == opened_;
}

void DataControl::bind(std::shared_ptr<Database> database, std::string name)
{
    recordset_.reset();
    // Needs the path before the next line moves the database away.
    opened_ = stateOf(database->path());
    database_ = std::move(database);
    openedName_ = name;
    databaseName = std::move(name);
}

void DataControl::refresh()
{
    recordset_.reset();
    if (!database_ || databaseName != openedName_ || !unchanged(stateOf(opened_.path))) {
        database_.reset();
        const std::filesystem::path file = databaseFile(databaseName);
        // Taken before opening: if the file is replaced in between, the noted state is the older
        // one and the next refresh opens the file again.
        const FileState state = stateOf(file);
        database_ = std::make_shared<Database>(file);
        openedName_ = databaseName;
        opened_ = state;
    }
    openRecords();
}

void DataControl::refreshOpen()
{
    if (!database_ || databaseName != openedName_)
        return refresh();
    recordset_.reset();
    openRecords();
}

void DataControl::openRecords()
{
    TableDef* table = nullptr;
    try {
        table = &database_->tableDef(recordSource);
    } catch (const DaoError&) {
        // Only the table lookup is reworded; a failure of openRecordset below passes through
        // unchanged.
        throw DaoError(kInputTableNotFound, "The database '" + databaseName + "' has no table named '"
                                                + recordSource + "'.");
    }
    recordset_ = table->openRecordset();
}

Recordset& DataControl::recordset()
{
    if (!recordset_)
        throw DaoError(kNoCurrentRecord, "The data control has no open record set.");
    return *recordset_;
}

} // namespace kova::dao
