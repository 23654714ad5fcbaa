#pragma once
// The values of a generated table, computed from the table's seed, the row and the column
// alone (splitmix64), so that any value can be recomputed without writing the table.
//
// Rows are written one after another; each written row is deleted or not by its own draw.
// Live records take their values by live number (0, 1, 2, ... counting live records only);
// deleted rows draw theirs from a separate stream by their written number.

#include "generator.h"
#include "row_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::generator {

class ValueSource {
public:
    // Raises std::runtime_error for a table whose values cannot be made as described.
    explicit ValueSource(const TableDescription& table);

    bool deleted(std::uint64_t writtenRow) const;
    // `values` gets one value per column.
    void liveValues(std::uint64_t liveRow, std::vector<Value>& values) const;
    void deletedValues(std::uint64_t writtenRow, std::vector<Value>& values) const;
    void value(std::uint64_t liveRow, std::size_t column, Value& value) const;

private:
    void make(std::uint64_t stream, std::uint64_t row, std::size_t column, Value& value) const;

    const TableDescription& table_;
    std::vector<std::vector<std::u16string>> choices_; // per column
};

} // namespace kova::generator
