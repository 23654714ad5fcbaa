#pragma once
// Memo and OLE values. In the row a long value is a 12-byte header:
//
//   +0 u32 length L, with the kind in the top bits: 0x80 inline, 0x40 one LVAL row, 0x00 chain
//   +4 RP  the LVAL row (kind 0x40) or the first row of the chain (kind 0x00)
//   +8 u32 0
//
// Inline values follow the header in the row. A chained value is split into rows that each
// start with the RP of the next row (0 on the last), then a piece of the value.

#include "data_page_writer.h"
#include "page_writer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kova::generator {

class LongValueWriter {
public:
    explicit LongValueWriter(PageWriter& file);

    // Appends the column bytes of `value` to `row`, after placing the value on LVAL pages when
    // it is too long to stay in the row.
    void append(std::span<const std::uint8_t> value, std::vector<std::uint8_t>& row);
    void finish() { pages_.finish(); }
    // The LVAL pages written so far.
    const PageSet& pages() const { return pages_.pages(); }

    // Values up to this many bytes stay in the row.
    static constexpr std::size_t kMaxInline = 64;

private:
    DataPageWriter pages_;
    std::vector<std::uint8_t> piece_;
};

} // namespace kova::generator
