/*
 * Lists the user tables of a damaged file and hands out their records by index. The constructor
 * reads each user table through once, keeping its fields and account but not its values. Later
 * calls of record open the file again and keep one run of values, described by runTable_,
 * runFirst_ and run_, which must always change together.
 */
#include "viewer/salvaged_tables.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/salvage_database.h"

namespace kova::viewer {
namespace {

// Ends a read once the run it wanted is complete.
struct RunComplete {};

bool userTable(dao::TableDef& table)
{
    return (table.attributes() & dao::kSystemObject) == 0;
}

} // namespace

SalvagedTables::SalvagedTables(const std::filesystem::path& path, const std::atomic<bool>& cancelled,
                               const std::function<void(std::size_t, std::size_t)>& progress)
    : path_(path)
{
    dao::SalvageDatabase database(path);
    file_.catalogError = database.catalogError();
    file_.cutShort = database.cutShort();
    file_.catalog = database.catalog();
    // Chosen before any table is read, so that progress can give the full number from its first
    // call.
    std::vector<int> chosen;
    for (int i = 0; i < database.tableDefCount(); ++i)
        if (userTable(database.tableDef(i)))
            chosen.push_back(i);
    for (const int i : chosen) {
        dao::TableDef& def = database.tableDef(i);
        Table table;
        table.name = def.name();
        table.recovered = database.recovered(i);
        try {
            table.fields = def.fields();
        } catch (const dao::DaoError&) {
            // Its account says why: no record of it can be read.
        }
        std::uint64_t seen = 0;
        // The values are dropped; the callback only lets a long read be stopped. A table of 1500
        // records is checked at record 1024 and once more after the read.
        table.account = database.readRecords(i, [&](std::vector<dao::Variant>&) {
            if (++seen % 1024 == 0 && cancelled)
                throw Stopped();
        });
        if (cancelled)
            throw Stopped();
        tables_.push_back(std::move(table));
        if (progress)
            progress(tables_.size(), chosen.size());
    }
    file_.orphans = database.orphans();
}

const SalvagedTables::Table* SalvagedTables::find(const std::string& name) const
{
    for (const Table& table : tables_)
        if (table.name == name)
            return &table;
    return nullptr;
}

// The pointer leads into the kept run, so a later call that reads another run makes it invalid.
// For index 1000 the run starts at 872 and reaches 1127 at most; index 1128 then starts a new one
// at 1000.
const std::vector<dao::Variant>* SalvagedTables::record(const std::string& name, std::int64_t index)
{
    if (index < 0)
        return nullptr;
    if (name != runTable_ || index < runFirst_ || index >= runFirst_ + static_cast<std::int64_t>(run_.size())) {
        // Forgotten before the read, so that a read that throws leaves no partial run under a
        // table's name.
        runTable_.clear();
        run_.clear();
        // The run begins half a window before the record, so that moving back reads no more than forward.
        const std::int64_t first = std::max<std::int64_t>(0, index - kWindow / 2);
        dao::SalvageDatabase database(path_);
        for (int i = 0; i < database.tableDefCount(); ++i) {
            dao::TableDef& table = database.tableDef(i);
            if (table.name() != name || !userTable(table))
                continue;
            std::int64_t position = 0;
            try {
                // Records before the run are still read, only not kept. The exception is the way
                // out once the run is full; a DaoError passes on to the caller.
                database.readRecords(i, [&](std::vector<dao::Variant>& values) {
                    if (position++ < first)
                        return;
                    run_.push_back(std::move(values));
                    if (static_cast<std::int64_t>(run_.size()) == kWindow)
                        throw RunComplete();
                });
            } catch (const RunComplete&) {
            }
            break;
        }
        runTable_ = name;
        runFirst_ = first;
    }
    // Null when the table ended before this record or was not found, as the run is then too short.
    const std::int64_t at = index - runFirst_;
    return at < static_cast<std::int64_t>(run_.size()) ? &run_[static_cast<std::size_t>(at)] : nullptr;
}

} // namespace kova::viewer
