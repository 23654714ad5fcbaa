#pragma once
// Fills data pages (type 0x01) of one owner with rows: the rows of a table, long values
// ("LVAL" pages) or usage-map rows. Rows are packed from the end of the page downwards behind
// a slot table that grows from the header:
//
//   +0x00 u8 0x01, u8 0x01   +0x02 u16 free bytes between slot table and lowest row
//   +0x04 u32 owner          +0x08 u32 0
//   +0x0C u16 row count      +0x0E u16 slot per row: row offset, 0xC000 added when deleted
//
// Each page gets its number when it is opened, so that a row's pointer is known at once; the
// page is written when the next one is needed, or by finish().

#include "page_writer.h"
#include "usage_map_writer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kova::generator {

class DataPageWriter {
public:
    DataPageWriter(PageWriter& file, std::uint32_t owner);

    // Places a row (at most jet4::kMaxRowSize bytes) and returns its row pointer.
    std::uint32_t add(std::span<const std::uint8_t> row, bool deleted = false);
    // Places a row that fills most of a page on a page of its own, written at once; the open
    // page stays open for the rows that follow.
    std::uint32_t addAlone(std::span<const std::uint8_t> row);
    // Writes the open page, if any.
    void finish();
    // Every page written so far.
    const PageSet& pages() const { return pages_; }

private:
    bool fits(std::size_t size) const;
    void open();

    PageWriter& file_;
    std::uint32_t owner_;
    std::vector<std::uint8_t> page_;
    std::uint32_t number_ = 0;
    bool isOpen_ = false;
    int rows_ = 0;
    std::size_t lowest_ = 0; // start of the lowest row
    PageSet pages_;
};

} // namespace kova::generator
