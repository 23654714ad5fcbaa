#pragma once
// A conversion: the plan's tables created in the target, every record of every table streamed
// into it in stored order (one record in memory at a time), then, unless told otherwise, every
// table read back from the target and compared with what was sent by its record count and its
// order-free digest (table_digest.h). The target takes its name only when every table verified.

#include "convert/conversion_plan.h"
#include "convert/target.h"
#include "platform/dao/salvage_database.h"
#include "platform/jet/salvage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kova::convert {

struct TableResult {
    std::string name;       // in the target
    std::string sourceName; // in the database
    std::int64_t written = 0;
    std::optional<std::int64_t> verified; // records read back; none without verification
    std::string digest;                   // of the records written, 32 hex digits
    bool matches = true;                  // the read-back records equal those written
    // With a salvage read: what it found of the table whose records make this table's.
    std::optional<jet::TableAccount> account;
};

struct Report {
    std::vector<TableResult> tables;
    std::vector<Rename> renames;
    std::vector<NotKept> notKept;
    bool verification = false;
    bool salvage = false; // the records came from a salvage read (TableResult::account)
    // True when every table read back the same as it was written (or verification was off).
    bool verified() const;
};

// Where a conversion is: handed on every few thousand records and at the end of each table's
// load and of its read-back. Loading counts the records read from the database (a table of
// elements reads the records of its field's table again); verifying counts the records read back
// from the target, of which there are as many as were written.
struct Progress {
    enum class Phase { Loading, Verifying };
    Phase phase = Phase::Loading;
    std::size_t table = 0;          // position in Plan::tables
    std::int64_t tableRecords = 0;  // of this table so far in this phase
    bool tableDone = false;         // this table's load or read-back is complete
    std::int64_t records = 0;       // of all tables so far in this phase
    std::int64_t totalRecords = 0;  // of every table of the plan in this phase, for a share done
};

// Called as the conversion goes; returns false to stop it, which then raises Cancelled (and the
// target leaves nothing behind).
using ProgressListener = std::function<bool(const Progress& progress)>;

// The conversion was stopped by its progress listener.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("the conversion was cancelled") {}
};

// Converts the database of `plan` (planConversion's, whose tables it reads) as `plan` says into
// `target`. With `verify`, reads every table back; the target is finished (takes its name) only
// when all of them match. Returns the report either way. Raises Cancelled when `progress` says to stop, dao::DaoError when a record cannot be read from the database, files::FileError
// when the target refuses something; the target then leaves nothing behind.
Report convertDatabase(const Plan& plan, Target& target, bool verify, const ProgressListener& progress = {});

// Converts as convertDatabase does, with the records that a salvage read finds in each table
// (dao/salvage_database.h) in place of the normal read, `plan` made from database.design(); the
// verification compares the target with what the salvage read, and each table's result holds the
// salvage's account. The share done is of the record counts the definitions hold.
Report convertSalvaged(dao::SalvageDatabase& database, const Plan& plan, Target& target, bool verify,
                       const ProgressListener& progress = {});

} // namespace kova::convert
