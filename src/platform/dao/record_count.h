#pragma once
// The number of records of a record set as a program counts them: it moves to the last record
// and back to the first, so that RecordCount covers every record, and an empty set stays where
// it is (at BOF and EOF, where moving raises "no current record").

#include "platform/dao/recordset.h"

#include <cstdint>

namespace kova::dao {

// The record count of `records`, left on its first record; 0 for an empty set. Raises DaoError
// when the records cannot be read.
std::int64_t countRecords(Recordset& records);

} // namespace kova::dao
