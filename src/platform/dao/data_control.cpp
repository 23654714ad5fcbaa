#include "platform/dao/data_control.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/workspace.h"

namespace kova::dao {

void DataControl::refresh()
{
    recordset_.reset();
    const std::filesystem::path file = databaseFile(databaseName);
    std::error_code ec;
    OpenFile now{file, std::filesystem::last_write_time(file, ec), std::filesystem::file_size(file, ec)};
    if (!database_ || !(now == opened_)) {
        database_.reset();
        database_ = std::make_shared<Database>(file);
        opened_ = now;
    }
    TableDef* table = nullptr;
    try {
        table = &database_->tableDef(recordSource);
    } catch (const DaoError&) {
        throw DaoError(kInputTableNotFound, "The database '" + databaseName + "' has no table named '"
                                                + recordSource + "'.");
    }
    recordset_ = std::make_unique<Recordset>(table->source(), table->fields());
}

Recordset& DataControl::recordset()
{
    if (!recordset_)
        throw DaoError(kNoCurrentRecord, "The data control has no open record set.");
    return *recordset_;
}

} // namespace kova::dao
