#pragma once
// The order of a table's records by the values of one field, for the grid's sort: reads the table
// once, keeping for each record its index and its key only, never its values, and refuses a table
// whose keys would take more than a stated bound of memory instead of trying.
//
// Keys: numbers, Yes/No and dates by their numeric value; every other type by its whole text,
// case-folded, its first kKeyCharacters characters only (records whose texts agree that far keep
// their table order). Empty values (Null) come first. Equal keys keep the table's order.

#include "grid/table_reader.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::grid {

inline constexpr std::size_t kSortMemory = std::size_t{256} << 20; // the bound, in bytes
inline constexpr qsizetype kKeyCharacters = 64;

struct SortResult {
    std::vector<std::uint32_t> order; // record indexes, in order; empty when cancelled or refused
    QString refusal;                  // why the table was not sorted; empty when it was or was cancelled
};

// Sorts the records of `reader`'s table by field `column`, ascending or descending. `done`
// counts the records read; `total` is set to the count first. Stops when `cancelled` is set.
// Raises DaoError when the table cannot be read.
SortResult sortOrder(TableReader& reader, int column, bool descending, const std::atomic<bool>& cancelled,
                     std::atomic<std::int64_t>& done, std::atomic<std::int64_t>& total,
                     std::size_t memory = kSortMemory);

} // namespace kova::grid
