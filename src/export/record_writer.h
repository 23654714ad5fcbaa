#pragma once
// The record formats of an export: CSV (RFC 4180), JSON Lines and one JSON array.

#include "export/output.h"
#include "platform/dao/recordset.h"
#include "platform/dao/table_def.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::exporting {

enum class Format { Csv, JsonLines, Json };

// Writes a table's records, one at a time, in one format.
class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // What comes before the first record.
    virtual void begin(Output& out) = 0;
    // One record: its values in field order.
    virtual void record(Output& out, const std::vector<dao::Variant>& values) = 0;
    // What comes after the last record.
    virtual void end(Output&) {}
};

// The field names of an export, its CSV header and its JSON keys, one for each field and no two
// alike without regard to case: each name as it is, but a name equal to an earlier one (which
// Access forbids, also in another case, so only a crafted file has it) becomes "name (2)", or
// "name (3)" and on, the first of them that no field has and no earlier name became.
std::vector<std::string> exportedNames(const std::vector<dao::FieldDef>& fields);

// The field of `fields` that `name` names: the one of that name, else the first whose name is
// equal without regard to case, as Access compares names; nothing when none is.
std::optional<std::size_t> fieldIndex(const std::vector<dao::FieldDef>& fields, std::string_view name);

// The writer of `format` for records of `fields`.
std::unique_ptr<RecordWriter> newRecordWriter(Format format, const std::vector<dao::FieldDef>& fields);

} // namespace kova::exporting
