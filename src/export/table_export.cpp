#include "export/table_export.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/password_store.h"

namespace kova::exporting {
namespace {

// Records between two calls of the progress callback.
constexpr std::int64_t kProgressEvery = 1024;

} // namespace

// The records are read as the viewer's record set reads them, by position through a cursor on
// the table, but each record's values are handed to the writer as they come, never copied.
bool writeTable(dao::Database& database, std::string_view table, Format format, Output& out, const Progress& progress)
{
    dao::TableDef& definition = database.tableDef(table);
    const std::vector<dao::FieldDef> fields = definition.fields();
    const dao::TableSource source = definition.source();
    try {
        jet::TableCursor cursor = source.database->cursor(*source.table);
        const auto total = static_cast<std::int64_t>(cursor.count());
        if (!progress(0, total))
            return false;

        const std::unique_ptr<RecordWriter> writer = newRecordWriter(format, fields);
        writer->begin(out);
        std::int64_t written = 0;
        while (cursor.seek(static_cast<std::uint64_t>(written))) {
            writer->record(out, source.database->values(*source.table, cursor.row()));
            if (++written % kProgressEvery == 0 && !progress(written, total))
                return false;
        }
        out.flush();
        return progress(written, total);
    } catch (const jet::Error& e) {
        throw dao::fromEngine(e);
    }
}

void prepareTarget(dao::Database& database, std::string_view table, TargetFile& file)
{
    const dao::TableSource source = database.tableDef(table).source();
    file.refuseOnto(database.fileIds());
    // A linked table's file opens with a password kept for it only when it needed one.
    const bool linked = source.database->path() != database.path();
    if (database.needsPassword() || (linked && dao::PasswordStore::instance().has(source.database->path())))
        file.keepPrivate();
}

bool exportTable(dao::Database& database, std::string_view table, Format format,
                 const std::filesystem::path& target, const Progress& progress)
{
    TargetFile file(target, database.path());
    prepareTarget(database, table, file);
    if (!writeTable(database, table, format, file.output(), progress))
        return false;
    file.commit();
    return true;
}

} // namespace kova::exporting
