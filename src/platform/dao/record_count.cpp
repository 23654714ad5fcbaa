/*
 * Counts a record set, leaving a non-empty one on its first record whatever was current.
 */
#include "platform/dao/record_count.h"

namespace kova::dao {

std::int64_t countRecords(Recordset& records)
{
    if (!(records.bof() && records.eof())) {
        records.moveLast();
        records.moveFirst();
    }
    return records.recordCount();
}

} // namespace kova::dao
