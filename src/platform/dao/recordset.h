#pragma once
// The records of one table, one current record at a time, in stored order.
//
// After opening, the first record is current; an empty table is at both BOF and EOF. Moving
// before the first record sets BOF, past the last sets EOF; moving on from there, or reading a
// field there, raises "no current record". RecordCount is always the exact number of records:
// it counts the table's row slots without decoding any row. Move(n) skips whole data pages by
// their record counts.

#include "platform/dao/table_def.h"
#include "platform/jet/value.h"

#include <cstdint>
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
    Recordset(TableSource source, std::vector<FieldDef> fields);

    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void moveFirst();
    void moveLast();
    void move(std::int64_t records);
    std::int64_t recordCount();

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Field `index` of the current record; raises DaoError without a current record.
    Field field(int index);

private:
    void moveTo(std::int64_t position);
    const std::vector<Variant>& currentValues();

    TableSource source_;
    jet::TableCursor cursor_;
    std::vector<FieldDef> fields_;
    std::int64_t position_ = 0;
    bool bof_ = false;
    bool eof_ = false;
    std::optional<std::int64_t> count_;
    std::optional<std::vector<Variant>> values_; // of the current record, once read
};

} // namespace kova::dao
