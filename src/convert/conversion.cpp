#include "convert/conversion.h"

#include "convert/table_digest.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/recordset.h"

#include <algorithm>

namespace kova::convert {
namespace {

// Records between two calls of the progress listener.
constexpr std::int64_t kProgressStep = 4096;

// Hands the conversion's place to the listener, and stops the conversion when it says so.
class Tracker {
public:
    Tracker(const ProgressListener& listener, std::int64_t totalRecords) : listener_(listener)
    {
        progress_.totalRecords = totalRecords;
    }

    void beginPhase(Progress::Phase phase)
    {
        progress_.phase = phase;
        progress_.records = 0;
    }
    void beginTable(std::size_t table)
    {
        progress_.table = table;
        progress_.tableRecords = 0;
        progress_.tableDone = false;
    }
    void record()
    {
        ++progress_.records;
        if (++progress_.tableRecords % kProgressStep == 0)
            tell();
    }
    void endTable()
    {
        progress_.tableDone = true;
        tell();
    }

private:
    void tell()
    {
        if (listener_ && !listener_(progress_))
            throw Cancelled();
    }

    const ProgressListener& listener_;
    Progress progress_;
};

// The records of every table of the plan, counted before the load for the share done.
std::int64_t countRecords(dao::Database& database, const Plan& plan)
{
    std::int64_t total = 0;
    for (const Table& table : plan.tables)
        total += database.tableDef(table.sourceName).openRecordset()->recordCount();
    return total;
}

} // namespace

bool Report::verified() const
{
    return std::all_of(tables.begin(), tables.end(), [](const TableResult& table) { return table.matches; });
}

Report convertDatabase(dao::Database& database, const Plan& plan, Target& target, bool verify,
                       const ProgressListener& progress)
{
    Report report;
    report.renames = plan.renames;
    report.notKept = plan.notKept;
    report.verification = verify;
    std::vector<TableDigest> digests(plan.tables.size());
    Tracker tracker(progress, progress ? countRecords(database, plan) : 0);

    target.createTables(plan);
    tracker.beginPhase(Progress::Phase::Loading);
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        TableResult result;
        result.name = table.name;
        result.sourceName = table.sourceName;
        tracker.beginTable(t);
        target.beginRecords(table);
        std::vector<StoredValue> stored(table.columns.size());
        try {
            const std::unique_ptr<dao::Recordset> records = database.tableDef(table.sourceName).openRecordset();
            records->readRecords(0, [&](std::vector<dao::Variant>& values) {
                for (std::size_t i = 0; i < stored.size(); ++i) {
                    if (i < values.size())
                        storeValue(values[i], stored[i]);
                    else
                        stored[i].kind = StoredValue::Kind::Null;
                }
                target.addRecord(stored);
                digests[t].add(stored);
                tracker.record();
                return true;
            });
        } catch (const dao::DaoError& e) {
            // The table named, since the reader's reason names a page only.
            throw dao::DaoError(e.number(), "table '" + table.sourceName + "': " + e.what());
        }
        result.written = digests[t].records();
        result.digest = digests[t].hex();
        report.tables.push_back(std::move(result));
        tracker.endTable();
    }
    for (NotKept& broken : target.complete(plan))
        report.notKept.push_back(std::move(broken));

    if (verify) {
        tracker.beginPhase(Progress::Phase::Verifying);
        for (std::size_t t = 0; t < plan.tables.size(); ++t) {
            tracker.beginTable(t);
            TableDigest readBack;
            target.readBack(plan.tables[t], [&](std::span<const StoredValue> record) {
                readBack.add(record);
                tracker.record();
            });
            TableResult& result = report.tables[t];
            result.verified = readBack.records();
            result.matches = readBack == digests[t];
            tracker.endTable();
        }
    }
    if (report.verified())
        target.finish();
    return report;
}

} // namespace kova::convert
