#include "convert/conversion.h"

#include "convert/table_digest.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/recordset.h"

#include <algorithm>

namespace kova::convert {

bool Report::verified() const
{
    return std::all_of(tables.begin(), tables.end(), [](const TableResult& table) { return table.matches; });
}

Report convertDatabase(dao::Database& database, const Plan& plan, Target& target, bool verify, const Progress& progress)
{
    Report report;
    report.renames = plan.renames;
    report.notKept = plan.notKept;
    report.verification = verify;
    std::vector<TableDigest> digests(plan.tables.size());

    target.createTables(plan);
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        TableResult result;
        result.name = table.name;
        result.sourceName = table.sourceName;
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
                return true;
            });
        } catch (const dao::DaoError& e) {
            // The table named, since the reader's reason names a page only.
            throw dao::DaoError(e.number(), "table '" + table.sourceName + "': " + e.what());
        }
        result.written = digests[t].records();
        result.digest = digests[t].hex();
        report.tables.push_back(std::move(result));
        if (progress)
            progress(report.tables.back());
    }
    for (NotKept& broken : target.complete(plan))
        report.notKept.push_back(std::move(broken));

    if (verify) {
        for (std::size_t t = 0; t < plan.tables.size(); ++t) {
            TableDigest readBack;
            target.readBack(plan.tables[t], [&](std::span<const StoredValue> record) { readBack.add(record); });
            TableResult& result = report.tables[t];
            result.verified = readBack.records();
            result.matches = readBack == digests[t];
            if (progress)
                progress(result);
        }
    }
    if (report.verified())
        target.finish();
    return report;
}

} // namespace kova::convert
