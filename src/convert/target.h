#pragma once
// Where a conversion goes: a target creates what the plan describes, takes the records of each
// table, and reads them back for verification. The conversion (conversion.h) drives it the same
// way whatever the target is.

#include "convert/conversion_plan.h"
#include "convert/stored_value.h"

#include <functional>
#include <span>
#include <vector>

namespace kova::convert {

class Target {
public:
    virtual ~Target() = default;

    // Creates the tables of `plan` (keys and foreign keys with them), before any record.
    virtual void createTables(const Plan& plan) = 0;
    // Readies the target for the records of `table`, then takes them one at a time, each with a
    // value for every column of the table in order.
    virtual void beginRecords(const Table& table) = 0;
    virtual void addRecord(std::span<const StoredValue> record) = 0;
    // After all records: the indexes, the saved queries and the kept properties, then everything
    // made lasting in the target (not yet visible under its name: finish() does that). Returns
    // the foreign keys that records break by the target's own comparison (Access compares text
    // without regard to case), which stay in the target and are reported.
    virtual std::vector<NotKept> complete(const Plan& plan) = 0;
    // Reads every record of `table` back from the target, handing each on with its values.
    using RecordReader = std::function<void(std::span<const StoredValue> record)>;
    virtual void readBack(const Table& table, const RecordReader& read) = 0;
    // Makes the result the target's: for a file, the file takes its name. Without this call, a
    // target leaves nothing behind.
    virtual void finish() = 0;
};

} // namespace kova::convert
