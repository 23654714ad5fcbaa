#pragma once
// The order of a table's records by the values of one field, for the grid's sort: reads the table
// once, keeping for each record its index and its key only, never its values, and refuses a table
// whose keys would take more than a bound of memory instead of trying.
//
// The bound follows the file that holds the records: 16 MB and four times its size. The records
// of a sound table hold their keys' bytes, so its keys take less than that: a text key costs 20
// bytes and its text, a number 20 bytes, and even a row of one letter takes 8 bytes of the file.
// Records whose long values all point to the same text cost their keys over and over while the
// file holds the text once; such a table is refused with the bound in the message. Memory that
// runs out within the bound is refused too, with its own message.
//
// Keys: numbers, Yes/No and dates by their numeric value; every other type by its whole text,
// case-folded, its first kKeyCharacters characters only (records whose texts agree that far keep
// their table order). Empty values (Null) come first. Equal keys keep the table's order.

#include "grid/table_reader.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kova::grid {

inline constexpr std::uint64_t kSortSlack = std::uint64_t{16} << 20; // the bound: this many bytes
inline constexpr std::uint64_t kSortFactor = 4;                       // and this many times the file's size
// Of the bound, what reading the records takes beside the keys (a page and a record's values at a
// time, and what the allocator keeps between them): the keys have the rest.
inline constexpr std::size_t kSortReading = std::size_t{2} << 20;
inline constexpr qsizetype kKeyCharacters = 64;

// The bound for records in a file of `fileBytes`.
std::size_t sortMemory(std::uint64_t fileBytes);

struct SortResult {
    std::vector<std::uint32_t> order; // record indexes, in order; empty when cancelled or refused
    QString refusal;                  // why the table was not sorted; empty when it was or was cancelled
};

// Sorts the records of `reader`'s table by field `column`, ascending or descending, in at most
// `memory` bytes (nothing: sortMemory of the reader's records file). `done` counts the records
// read; `total` is set to the count first. Stops when `cancelled` is set. Raises DaoError when
// the table cannot be read.
SortResult sortOrder(TableReader& reader, int column, bool descending, const std::atomic<bool>& cancelled,
                     std::atomic<std::int64_t>& done, std::atomic<std::int64_t>& total,
                     std::optional<std::size_t> memory = std::nullopt);

} // namespace kova::grid
