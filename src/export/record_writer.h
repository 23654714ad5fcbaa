#pragma once
// The record formats of an export: CSV (RFC 4180) and JSON Lines.

#include "export/output.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"

#include <memory>
#include <vector>

namespace kova::exporting {

enum class Format { Csv, JsonLines };

// Writes a table's records, one at a time, in one format.
class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // What comes before the first record.
    virtual void begin(Output& out) = 0;
    // One record: its values in field order.
    virtual void record(Output& out, const std::vector<dao::Variant>& values) = 0;
};

// The writer of `format` for records of `fields`.
std::unique_ptr<RecordWriter> newRecordWriter(Format format, const std::vector<dao::FieldDef>& fields);

} // namespace kova::exporting
