/*
 * Opens a database and the record set of one table once, then fetches single records from either
 * end through that record set.
 */
#include "grid/table_reader.h"

#include <system_error>

namespace kova::grid {

TableReader::TableReader(const std::filesystem::path& database, const std::string& table)
    : database_(std::make_unique<dao::Database>(database))
{
    dao::TableDef& def = database_->tableDef(table);
    fields_ = def.fields();
    records_ = def.openRecordset();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(def.recordsFile(), error);
    recordsFileSize_ = error ? 0 : size;
}

std::optional<std::vector<dao::Variant>> TableReader::record(std::int64_t index)
{
    std::optional<std::vector<dao::Variant>> values;
    // The taker moves the values out and returns false, so reading stops after one record; with no
    // such record, values stays empty.
    records_->readRecords(index, [&values](std::vector<dao::Variant>& read) {
        values = std::move(read);
        return false;
    });
    return values;
}

std::optional<std::vector<dao::Variant>> TableReader::recordFromEnd(std::int64_t back)
{
    return records_->readRecordFromEnd(back);
}

} // namespace kova::grid
