#include "export/table_export.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"
#include "platform/dao/recordset.h"

#include <algorithm>

namespace kova::exporting {
namespace {

// Records between two calls of the progress callback.
constexpr std::int64_t kProgressEvery = 1024;

} // namespace

// The records are read through the table's record set, as the viewer reads them, each record's
// values handed to the writer as they come, never copied.
// A selection of columns takes each record's chosen values into one vector kept for the run.
bool writeTable(dao::Database& database, std::string_view table, Format format, Output& out, const Progress& progress,
                const Selection& selection)
{
    const std::unique_ptr<dao::Recordset> records = database.tableDef(table).openRecordset();
    std::int64_t total = records->recordCount();
    if (selection.limit)
        total = std::min(total, *selection.limit);
    if (!progress(0, total))
        return false;

    std::vector<dao::FieldDef> fields = records->fields();
    if (selection.columns) {
        std::vector<dao::FieldDef> chosen;
        for (const std::size_t column : *selection.columns)
            chosen.push_back(fields.at(column));
        fields = std::move(chosen);
    }
    const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, fields);
    writer->begin(out);
    std::int64_t written = 0;
    bool stopped = false;
    std::vector<dao::Variant> chosen;
    if (!selection.limit || *selection.limit > 0)
        records->readRecords(0, [&](const std::vector<dao::Variant>& values) {
            if (selection.columns) {
                chosen.clear();
                for (const std::size_t column : *selection.columns)
                    chosen.push_back(values.at(column));
            }
            writer->record(out, selection.columns ? chosen : values);
            ++written;
            stopped = written % kProgressEvery == 0 && !progress(written, total);
            return !stopped && (!selection.limit || written < *selection.limit);
        });
    if (stopped)
        return false;
    writer->end(out);
    out.flush();
    return progress(written, total);
}

std::optional<jet::TableAccount> writeSalvagedTable(dao::SalvageDatabase& database, std::string_view table,
                                                    Format format, Output& out, const Progress& progress)
{
    // Thrown from inside the read when `progress` stops it.
    struct Stopped {};
    dao::TableDef& def = database.design().tableDef(table);
    if (progress && !progress(0, 0))
        return std::nullopt;
    const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, def.fields());
    writer->begin(out);
    std::int64_t written = 0;
    std::optional<jet::TableAccount> account;
    try {
        account = database.readRecords(database.indexOf(def), [&](std::vector<dao::Variant>& values) {
            writer->record(out, values);
            if (++written % kProgressEvery == 0 && progress && !progress(written, 0))
                throw Stopped();
        });
    } catch (const Stopped&) {
        return std::nullopt;
    }
    writer->end(out);
    out.flush();
    if (progress && !progress(written, written))
        return std::nullopt;
    return account;
}

void prepareTarget(dao::Database& database, std::string_view table, TargetFile& file)
{
    const std::filesystem::path& records = database.tableDef(table).recordsFile();
    file.refuseOnto(database.fileIds());
    // A linked table's file opens with a password kept for it only when it needed one.
    const bool linked = records != database.path();
    if (database.needsPassword() || (linked && dao::PasswordStore::instance().has(records)))
        file.keepPrivate();
}

bool exportTable(dao::Database& database, std::string_view table, Format format,
                 const std::filesystem::path& target, const Progress& progress, const Selection& selection)
{
    TargetFile file(target, database.path());
    prepareTarget(database, table, file);
    if (!writeTable(database, table, format, file.output(), progress, selection))
        return false;
    file.commit();
    return true;
}

} // namespace kova::exporting
