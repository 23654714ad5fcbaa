#include "convert/conversion.h"

#include "convert/table_digest.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/recordset.h"

#include <functional>
#include <optional>

#include <algorithm>
#include <span>
#include <vector>

namespace kova::convert {
namespace {

// Records between two calls of the progress listener.
constexpr std::int64_t kProgressStep = 4096;

// Hands the conversion's place to the listener, and stops the conversion when it says so.
class Tracker {
public:
    explicit Tracker(const ProgressListener& listener) : listener_(listener) {}

    void beginPhase(Progress::Phase phase, std::int64_t totalRecords)
    {
        progress_.phase = phase;
        progress_.records = 0;
        progress_.totalRecords = totalRecords;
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

// The table of the database whose records make the records of `table`: its own, or for a table
// of elements the table of the field.
const Table& sourceOf(const Plan& plan, const Table& table)
{
    return table.elementsOf ? plan.tables[table.elementsOf->table] : table;
}

// The records read from the database for every table of the plan (a table of elements reads its
// record's table again), counted before the load for the share done.
// Runs `read` on the records of the table named `source`; a failure names the table, since the
// reader's reason names a page only.
template <typename Read>
void readingTable(const std::string& source, const Read& read)
{
    try {
        read();
    } catch (const dao::DaoError& e) {
        throw dao::DaoError(e.number(), "table '" + source + "': " + e.message(), e.damaged());
    }
}

// Where the records of the database's tables come from: its normal read, or a salvage read.
class Records {
public:
    virtual ~Records() = default;
    // The records of the table of `source` (Table::definition), for the share done.
    virtual std::int64_t count(const Table& source) = 0;
    // Hands every record of the table of `source` on to `take`; gives the salvage's account, if any.
    virtual std::optional<jet::TableAccount> read(const Table& source,
                                                  const std::function<void(std::vector<dao::Variant>&)>& take) = 0;
};

class NormalRecords : public Records {
public:
    std::int64_t count(const Table& source) override
    {
        std::int64_t total = 0;
        readingTable(source.sourceName, [&] { total = source.definition->openRecordset()->recordCount(); });
        return total;
    }
    std::optional<jet::TableAccount> read(const Table& source,
                                          const std::function<void(std::vector<dao::Variant>&)>& take) override
    {
        readingTable(source.sourceName, [&] {
            const std::unique_ptr<dao::Recordset> records = source.definition->openRecordset();
            records->readRecords(0, [&](std::vector<dao::Variant>& values) {
                take(values);
                return true;
            });
        });
        return std::nullopt;
    }
};

class SalvagedRecords : public Records {
public:
    explicit SalvagedRecords(dao::SalvageDatabase& database) : database_(database) {}
    // The count the definition holds, where the normal read can still give it; else none.
    std::int64_t count(const Table& source) override
    {
        try {
            return source.definition->openRecordset()->recordCount();
        } catch (const dao::DaoError&) {
            return 0;
        }
    }
    std::optional<jet::TableAccount> read(const Table& source,
                                          const std::function<void(std::vector<dao::Variant>&)>& take) override
    {
        std::optional<jet::TableAccount> account;
        readingTable(source.sourceName, [&] {
            account = database_.readRecords(database_.indexOf(*source.definition), take);
        });
        return account;
    }

private:
    dao::SalvageDatabase& database_;
};

std::int64_t countRecords(Records& records, const Plan& plan)
{
    std::int64_t total = 0;
    for (const Table& table : plan.tables)
        total += records.count(sourceOf(plan, table));
    return total;
}

// The stored records of `table` made from one record of the database: the record itself, or
// for a table of elements one per element of the field, after the record's key (or its 1-based
// `position` in the stored order) and the element's 1-based position.
class RecordMaker {
public:
    RecordMaker(const Plan& plan, const Table& table) : table_(table), stored_(table.columns.size())
    {
        if (table.elementsOf)
            parent_ = &plan.tables[table.elementsOf->table];
    }

    template <typename Take>
    void make(std::vector<dao::Variant>& values, std::int64_t position, const Take& take)
    {
        if (!parent_) {
            for (std::size_t i = 0; i < stored_.size(); ++i) {
                if (i < values.size())
                    storeValue(values[i], stored_[i]);
                else
                    stored_[i].kind = StoredValue::Kind::Null;
            }
            take(stored_);
            return;
        }
        const auto column = static_cast<std::size_t>(table_.elementsOf->column);
        if (column >= values.size())
            return;
        std::size_t slot = 0;
        if (parent_->primaryKey.empty()) {
            stored_[slot].kind = StoredValue::Kind::Integer;
            stored_[slot++].integer = position;
        } else {
            for (int key : parent_->primaryKey) {
                const auto k = static_cast<std::size_t>(key);
                if (k < values.size())
                    storeValue(values[k], stored_[slot++]);
                else
                    stored_[slot++].kind = StoredValue::Kind::Null;
            }
        }
        StoredValue& place = stored_[slot++];
        place.kind = StoredValue::Kind::Integer;
        place.integer = 0;
        const auto next = [&] { ++place.integer; };
        if (const auto* files = std::get_if<jet::Attachments>(&values[column])) {
            for (const jet::Attachment& file : files->files) {
                next();
                setText(stored_[slot], file.name);
                setText(stored_[slot + 1], file.type);
                StoredValue& data = stored_[slot + 2];
                data.kind = StoredValue::Kind::Blob;
                data.bytes = std::string_view(reinterpret_cast<const char*>(file.data.data()), file.data.size());
                take(stored_);
            }
        } else if (const auto* elements = std::get_if<jet::MultiValue>(&values[column])) {
            for (const jet::Value& element : elements->values) {
                next();
                storeValue(element, stored_[slot]);
                take(stored_);
            }
        }
    }

private:
    static void setText(StoredValue& value, const std::string& text)
    {
        value.kind = StoredValue::Kind::Text;
        value.bytes = text;
    }

    const Table& table_;
    const Table* parent_ = nullptr;
    std::vector<StoredValue> stored_;
};

Report convert(Records& records, const Plan& plan, Target& target, bool verify, const ProgressListener& progress)
{
    Report report;
    report.renames = plan.renames;
    report.notKept = plan.notKept;
    report.verification = verify;
    std::vector<TableDigest> digests(plan.tables.size());
    // One result a table, reserved at once: grown by doubling, the results of tens of thousands
    // of tables would take up to twice their size.
    report.tables.reserve(plan.tables.size());
    Tracker tracker(progress);

    target.createTables(plan);
    tracker.beginPhase(Progress::Phase::Loading, progress ? countRecords(records, plan) : 0);
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
        const Table& table = plan.tables[t];
        TableResult result;
        result.name = table.name;
        result.sourceName = table.sourceName;
        tracker.beginTable(t);
        target.beginRecords(table);
        RecordMaker maker(plan, table);
        const Table& source = sourceOf(plan, table);
        std::int64_t position = 0;
        result.account = records.read(source, [&](std::vector<dao::Variant>& values) {
            maker.make(values, ++position, [&](std::span<const StoredValue> stored) {
                target.addRecord(stored);
                digests[t].add(stored);
            });
            tracker.record();
        });
        result.written = digests[t].records();
        result.digest = digests[t].hex();
        report.tables.push_back(std::move(result));
        tracker.endTable();
    }
    for (NotKept& broken : target.complete(plan))
        report.notKept.push_back(std::move(broken));

    if (verify) {
        std::int64_t written = 0;
        for (const TableResult& result : report.tables)
            written += result.written;
        tracker.beginPhase(Progress::Phase::Verifying, written);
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

} // namespace

bool Report::verified() const
{
    return std::all_of(tables.begin(), tables.end(), [](const TableResult& table) { return table.matches; });
}

Report convertDatabase(const Plan& plan, Target& target, bool verify, const ProgressListener& progress)
{
    NormalRecords records;
    return convert(records, plan, target, verify, progress);
}

Report convertSalvaged(dao::SalvageDatabase& database, const Plan& plan, Target& target, bool verify,
                       const ProgressListener& progress)
{
    SalvagedRecords records(database);
    Report report = convert(records, plan, target, verify, progress);
    report.salvage = true;
    return report;
}

} // namespace kova::convert
