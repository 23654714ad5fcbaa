#pragma once
// The grid's find: the next record, after a given one in the table's order, whose value in one
// field (or in any field) contains a text, compared without regard to case, as the grid writes
// the values (their whole texts). Runs on a thread of its own, over a TableReader of its own.

#include "grid/table_reader.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>

namespace kova::grid {

struct SearchRequest {
    std::int64_t after = -1; // the search starts with the record after this one
    int column = -1;         // the field to look in; -1 for every field
    QString text;
};

// The index of the first record after `request.after` that holds the text, or nothing (none, or
// `cancelled` set). `done` counts the records looked at. Raises DaoError when a record cannot be read.
std::optional<std::int64_t> findRecord(TableReader& reader, const SearchRequest& request, const std::atomic<bool>& cancelled,
                                       std::atomic<std::int64_t>& done);

} // namespace kova::grid
