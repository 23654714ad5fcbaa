#pragma once
// Rows as Jet 4 stores them:
//
//   u16 column count, fixed area (each fixed column at its offset; zeros when Null),
//   variable data (the values of the variable columns in slot order),
//   u16 end of variable data, u16 start of slot n-1 ... slot 0 (row-relative, reversed),
//   u16 n (variable columns), null mask: bit per column number, set = present.
//
// Yes/No values are the null-mask bit itself. A table without variable columns has neither
// the offsets nor n.

#include "long_value_writer.h"
#include "table_definition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::generator {

// A value about to be written. The member that holds it follows the column's type: `flag` for
// Yes/No; `integer` for Byte, Integer, Long and Currency (× 10000); `real` for Single, Double
// and Date/Time (days since 1899-12-30); `text` for Text and Memo; `bytes` for OLE, GUID and
// Binary. Values are reused from row to row, so that strings keep their buffers.
struct Value {
    bool null = true;
    bool flag = false;
    std::int64_t integer = 0;
    double real = 0;
    std::u16string text;
    std::vector<std::uint8_t> bytes;
};

class RowWriter {
public:
    explicit RowWriter(std::vector<ColumnLayout> columns);

    const std::vector<ColumnLayout>& columns() const { return columns_; }
    // The most bytes a row can take with values inside its columns' lengths (long values at
    // their largest inline size).
    std::size_t largestRow() const;

    // The row for `values` (one per column). Long values go through `longValues`: one writer
    // per Memo/OLE column, in column order. The result stays valid until the next call.
    const std::vector<std::uint8_t>& encode(const std::vector<Value>& values, std::vector<LongValueWriter>& longValues);

private:
    std::vector<ColumnLayout> columns_;
    std::size_t fixedSize_ = 0;
    std::size_t variables_ = 0;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> mask_;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint16_t> offsets_;
};

} // namespace kova::generator
