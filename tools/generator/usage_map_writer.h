#pragma once
// Usage maps: the set of pages that belongs to a table (or to a long-value column), written as
// a map row that the table definition points at.
//
//   inline     u8 0x00, u32 first page, bitmap: bit k of byte j = page first + 8j + k
//              (69 bytes, so one inline map covers 512 pages)
//   reference  u8 0x01, u32 per range of (page size - 4) * 8 pages: the usage-map page (type
//              0x05) that holds that range's bitmap from byte 4 on, or 0 for an empty range

#include "page_writer.h"

#include <cstdint>
#include <vector>

namespace kova::generator {

// A set of page numbers, as a bitmap over the range they span.
class PageSet {
public:
    void add(std::uint32_t page);
    bool empty() const { return bits_.empty(); }
    std::uint32_t first() const { return first_; }
    std::uint32_t last() const { return last_; }
    bool contains(std::uint32_t page) const;

private:
    std::uint32_t base_ = 0; // page of bit 0, a multiple of 8
    std::uint32_t first_ = 0;
    std::uint32_t last_ = 0;
    std::vector<std::uint8_t> bits_;
};

// The map row for `pages`: inline when they fit one, else a reference map whose bitmap pages
// are allocated and written here.
std::vector<std::uint8_t> usageMapRow(const PageSet& pages, PageWriter& file);

// The inline map row of the global usage map (page 1), which marks free pages: here only the
// pages past the end of the file that its 512 bits reach.
std::vector<std::uint8_t> globalMapRow(std::uint32_t pageCount);

} // namespace kova::generator
