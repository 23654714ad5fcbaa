#include "export/table_export.h"

namespace kova::exporting {
namespace {

// Records between two calls of the progress callback.
constexpr std::int64_t kProgressEvery = 1024;

} // namespace

bool writeTable(dao::Database& database, std::string_view table, Format format, Output& out, const Progress& progress)
{
    dao::TableDef& definition = database.tableDef(table);
    const std::vector<dao::FieldDef> fields = definition.fields();
    dao::Recordset records(definition.source(), fields);
    const std::int64_t total = records.recordCount();
    if (!progress(0, total))
        return false;

    const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, fields);
    writer->begin(out);
    std::vector<dao::Variant> values(fields.size());
    std::int64_t written = 0;
    for (; !records.eof(); records.move(1)) {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = records.field(static_cast<int>(i)).value;
        writer->record(out, values);
        if (++written % kProgressEvery == 0 && !progress(written, total))
            return false;
    }
    out.flush();
    return progress(written, total);
}

bool exportTable(dao::Database& database, std::string_view table, Format format,
                 const std::filesystem::path& target, const Progress& progress)
{
    TargetFile file(target, database.path());
    if (!writeTable(database, table, format, file.output(), progress))
        return false;
    file.commit();
    return true;
}

} // namespace kova::exporting
