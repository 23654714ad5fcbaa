#pragma once
// The records of one table, one current record at a time, in stored order; the one way to a
// table's records for the windows and the programs.
//
// After opening, the first record is current; an empty table is at both BOF and EOF. Moving
// before the first record sets BOF, past the last sets EOF; moving on from there, or reading a
// field there, raises "no current record". RecordCount is always the exact number of records:
// it counts the table's row slots without decoding any row. Move(n) skips whole data pages by
// their record counts. readRecords hands the records on in order as they are read, for reading a
// whole table (export, conversion) without a copy of any record.

#include "platform/dao/table_def.h"
#include "platform/jet/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kova::dao {

// A value that can be Null (std::monostate).
using Variant = jet::Value;

struct Field {
    int type;
    Variant value;
    std::string sourceField;
};

class Recordset {
public:
    // Raises DaoError when the table's records cannot be read.
    Recordset(const TableSource& source, std::vector<FieldDef> fields);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void moveFirst();
    void moveLast();
    void move(std::int64_t records);
    std::int64_t recordCount();

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const std::vector<FieldDef>& fields() const { return fields_; }
    // Field `index` of the current record; raises DaoError without a current record.
    Field field(int index);

    // Hands the values of the records from record `first` (0-based) on to `take`, one record at
    // a time in stored order, as they are read (valid during the call only); stops after the last
    // record or when `take` returns false. Returns the number of records handed on. The values are
    // the taker's to keep (moved from). The current record stays as it is. Raises DaoError when a
    // record cannot be read.
    using RecordTaker = std::function<bool(std::vector<Variant>& values)>;
    std::int64_t readRecords(std::int64_t first, const RecordTaker& take);
    // The values of the record `back` places before the last one (0: the last record), read
    // from the table's end without counting the table: only the pages from the end to that
    // record's are read. Nothing when the table has no more than `back` records. The current
    // record stays as it is. Raises DaoError when the record cannot be read.
    std::optional<std::vector<Variant>> readRecordFromEnd(std::int64_t back);
    // The record count that the table's definition holds: written by whatever last changed the
    // file, so it may be stale; a first guess at RecordCount, before the table is counted.
    std::int64_t storedCount() const;

private:
    struct Reading; // the engine's cursor on the table's records
    void moveTo(std::int64_t position);
    const std::vector<Variant>& currentValues();

    std::unique_ptr<Reading> reading_;
    std::vector<FieldDef> fields_;
    std::int64_t position_ = 0;
    bool bof_ = false;
    bool eof_ = false;
    std::optional<std::int64_t> count_;
    std::optional<std::vector<Variant>> values_; // of the current record, once read
};

} // namespace kova::dao
