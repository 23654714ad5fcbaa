#pragma once
// A conversion: the plan's tables created in the target, every record of every table streamed
// into it in stored order (one record in memory at a time), then, unless told otherwise, every
// table read back from the target and compared with what was sent by its record count and its
// order-free digest (table_digest.h). The target takes its name only when every table verified.

#include "convert/conversion_plan.h"
#include "convert/target.h"

#include <cstdint>
#include <functional>
#include <optional>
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
};

struct Report {
    std::vector<TableResult> tables;
    std::vector<Rename> renames;
    std::vector<NotKept> notKept;
    bool verification = false;
    // True when every table read back the same as it was written (or verification was off).
    bool verified() const;
};

// Called after each table loaded and each verified, with the table's position and records.
using Progress = std::function<void(const TableResult& table)>;

// Converts `database` as `plan` says into `target`. With `verify`, reads every table back; the
// target is finished (takes its name) only when all of them match. Returns the report either
// way. Raises dao::DaoError when a record cannot be read from the database, files::FileError
// when the target refuses something; the target then leaves nothing behind.
Report convertDatabase(dao::Database& database, const Plan& plan, Target& target, bool verify,
                       const Progress& progress = {});

} // namespace kova::convert
