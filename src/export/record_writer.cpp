#include "export/record_writer.h"

#include "export/csv_writer.h"
#include "export/json_lines_writer.h"

namespace kova::exporting {

std::unique_ptr<RecordWriter> newRecordWriter(Format format, const std::vector<dao::FieldDef>& fields)
{
    if (format == Format::Csv)
        return std::make_unique<CsvWriter>(fields);
    return std::make_unique<JsonLinesWriter>(fields);
}

} // namespace kova::exporting
