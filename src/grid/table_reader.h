#pragma once
// One table of a database file, opened on a database handle of its own, for one thread: the
// grid's window reads what it shows through one, and each search or sort through another, so
// that none waits on the others (an open database serves one thread at a time).
//
// Records are reached by their number in the record viewer's order (0-based here), either from
// the start or counted back from the last record: the last records of a table that has not been
// counted are read without reading the rest (Recordset::readRecordFromEnd).

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::grid {

class TableReader {
public:
    // Opens the file (a protected one with the password kept for it in this run) and the table
    // named `table`. Raises DaoError when either cannot be opened.
    TableReader(const std::filesystem::path& database, const std::string& table);

    const std::vector<dao::FieldDef>& fields() const { return fields_; }
    // The count the table's definition holds (Recordset::storedCount).
    std::int64_t storedCount() const { return records_->storedCount(); }
    // The exact number of records; reads each data page's slot table once.
    std::int64_t count() { return records_->recordCount(); }

    // The values of record `index`, or nothing past the last one.
    std::optional<std::vector<dao::Variant>> record(std::int64_t index);
    // The values of the record `back` places before the last one, or nothing.
    std::optional<std::vector<dao::Variant>> recordFromEnd(std::int64_t back);
    // Hands the records from record `first` on to `take` (Recordset::readRecords).
    std::int64_t readRecords(std::int64_t first, const dao::Recordset::RecordTaker& take)
    {
        return records_->readRecords(first, take);
    }
    // The size of the file that holds the table's records (the file a linked table names); 0 when
    // it cannot be known.
    std::uint64_t recordsFileSize() const { return recordsFileSize_; }
    // The pages read from the database's file through this handle.
    std::uint64_t pagesRead() const { return database_->pagesRead(); }

private:
    std::unique_ptr<dao::Database> database_;
    std::vector<dao::FieldDef> fields_;
    std::unique_ptr<dao::Recordset> records_;
    std::uint64_t recordsFileSize_ = 0;
};

} // namespace kova::grid
