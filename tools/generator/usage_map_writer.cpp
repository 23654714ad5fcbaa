/*
 * Collects page numbers in a growing bitmap and encodes them as map rows. A short span becomes a
 * single inline row; a longer one becomes a row of references, and building it allocates and
 * writes bitmap pages in the file.
 */
#include "usage_map_writer.h"

#include "jet4.h"
#include "little_endian.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {
namespace {

constexpr std::size_t kInlineBitmapBytes = 64;
constexpr std::uint32_t kInlinePages = kInlineBitmapBytes * 8;
constexpr std::size_t kMapPageBitmapAt = 4;
// With Jet 4's 4096-byte pages this is 32736 pages per bitmap page.
constexpr std::uint32_t kReferenceRange = (jet4::kPageSize - kMapPageBitmapAt) * 8;

std::vector<std::uint8_t> inlineRow(std::uint32_t start)
{
    // Byte 0 stays 0, the inline type; the first page fills bytes 1 to 4 and the bitmap starts at
    // byte 5.
    std::vector<std::uint8_t> row(5 + kInlineBitmapBytes, 0);
    put32(&row[1], start);
    return row;
}

void setBit(std::uint8_t* bitmap, std::uint32_t bit)
{
    bitmap[bit / 8] = static_cast<std::uint8_t>(bitmap[bit / 8] | 1u << (bit % 8));
}

} // namespace

void PageSet::add(std::uint32_t page)
{
    // Rounding down to a multiple of 8 lets the bitmap grow at the front by whole bytes, without
    // shifting bits. With base_ 16, adding page 5 puts two zero bytes in front and makes base_ 0.
    const std::uint32_t base = page & ~7u;
    if (bits_.empty()) {
        base_ = base;
        first_ = last_ = page;
    } else if (base < base_) {
        bits_.insert(bits_.begin(), (base_ - base) / 8, 0);
        base_ = base;
    }
    first_ = std::min(first_, page);
    last_ = std::max(last_, page);
    const std::uint32_t bit = page - base_;
    if (bits_.size() <= bit / 8)
        bits_.resize(bit / 8 + 1, 0);
    setBit(bits_.data(), bit);
}

bool PageSet::contains(std::uint32_t page) const
{
    // The range test also keeps page - base_ from wrapping below zero and the index inside bits_.
    if (bits_.empty() || page < first_ || page > last_)
        return false;
    const std::uint32_t bit = page - base_;
    return (bits_[bit / 8] >> (bit % 8) & 1) != 0;
}

std::vector<std::uint8_t> usageMapRow(const PageSet& pages, PageWriter& file)
{
    if (pages.empty())
        return inlineRow(0);
    // Pages 100 to 611 still fit inline (a difference of 511); with page 612 a reference map is
    // needed.
    if (pages.last() - pages.first() < kInlinePages) {
        std::vector<std::uint8_t> row = inlineRow(pages.first());
        for (std::uint32_t page = pages.first(); page <= pages.last(); ++page)
            if (pages.contains(page))
                setBit(&row[5], page - pages.first());
        return row;
    }
    // Entries count from page 0, not from the first page: a last page of 40000 gives two entries
    // and a 9-byte row. Ranges without pages keep the entry 0 and take no bitmap page.
    const std::uint32_t ranges = pages.last() / kReferenceRange + 1;
    std::vector<std::uint8_t> row(1 + 4 * std::size_t{ranges}, 0);
    row[0] = 0x01;
    std::vector<std::uint8_t> bitmap(jet4::kPageSize);
    for (std::uint32_t range = pages.first() / kReferenceRange; range < ranges; ++range) {
        std::fill(bitmap.begin(), bitmap.end(), 0);
        bitmap[0] = jet4::kMapPage;
        bitmap[1] = 0x01;
        bool any = false;
        const std::uint32_t begin = range * kReferenceRange;
        for (std::uint32_t bit = 0; bit < kReferenceRange; ++bit)
            if (pages.contains(begin + bit)) {
                setBit(&bitmap[kMapPageBitmapAt], bit);
                any = true;
            }
        if (!any)
            continue;
        const std::uint32_t mapPage = file.allocate();
        file.write(mapPage, bitmap.data());
        put32(&row[1 + 4 * std::size_t{range}], mapPage);
    }
    return row;
}

std::vector<std::uint8_t> globalMapRow(std::uint32_t pageCount)
{
    std::vector<std::uint8_t> row = inlineRow(0);
    // For a file of 500 pages this sets bits 500 to 511; from 512 pages on it sets none.
    for (std::uint32_t page = pageCount; page < kInlinePages; ++page)
        setBit(&row[5], page);
    return row;
}

} // namespace kova::generator
