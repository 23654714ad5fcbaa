#include "platform/jet/usage_map.h"

#include "platform/jet/data_page.h"

#include <algorithm>
#include <bit>

namespace kova::jet {
namespace {

// The pages whose bits are set, bit k of byte j standing for page first + 8j + k, among the
// pages that the file holds: the bits of pages past its end or in its holes are not looked at.
void addBits(Bytes bitmap, std::uint64_t first, const std::vector<PageSpan>& held, std::vector<std::uint32_t>& pages,
             std::size_t limit)
{
    const std::uint64_t end = first + 8 * std::uint64_t{bitmap.size()};
    auto span = std::upper_bound(held.begin(), held.end(), first,
                                 [](std::uint64_t page, const PageSpan& s) { return page < s.end; });
    for (; span != held.end() && span->first < end; ++span) {
        const std::uint64_t to = std::min<std::uint64_t>(end, span->end);
        for (std::uint64_t page = std::max<std::uint64_t>(first, span->first); page < to;) {
            const std::uint64_t bit = page - first;
            const std::uint8_t byte = bitmap.u8(static_cast<std::size_t>(bit / 8));
            if (byte == 0) {
                page = first + (bit / 8 + 1) * 8;
                continue;
            }
            if ((byte >> (bit % 8)) & 1 && page > 0) {
                if (pages.size() == limit)
                    damaged(bitmap.page(), "usage maps list more pages than the file holds");
                pages.push_back(static_cast<std::uint32_t>(page));
            }
            ++page;
        }
    }
}

// The bits set for pages at or past `count`.
std::uint64_t bitsFrom(Bytes bitmap, std::uint64_t first, std::uint64_t count)
{
    std::uint64_t n = 0;
    const std::uint64_t end = first + 8 * std::uint64_t{bitmap.size()};
    for (std::uint64_t page = std::max(first, count); page < end;) {
        const std::uint64_t bit = page - first;
        n += std::popcount(static_cast<unsigned>(bitmap.u8(static_cast<std::size_t>(bit / 8)) >> (bit % 8)));
        page += 8 - bit % 8;
    }
    return n;
}

} // namespace

std::vector<std::uint32_t> readUsageMap(PageFile& file, const Format& format, std::uint32_t pointer, std::size_t limit,
                                        std::uint64_t* pastEnd)
{
    RowPointer at = RowPointer::from(pointer);
    if (!file.valid(at.page))
        damaged(at.page, "a usage map points outside the file");
    DataPage holder(file.page(at.page), format);
    auto row = holder.row(at.slot);
    if (!row || row->bytes.size() < 1)
        damaged(at.page, "a usage map row is missing");
    Bytes map = row->bytes;

    std::vector<std::uint32_t> pages;
    const std::uint32_t count = file.pageCount();
    const std::vector<PageSpan>& held = file.heldPages();
    switch (map.u8(0)) {
    case 0x00:
        if (map.size() < 5)
            damaged(at.page, "an inline usage map is too short");
        addBits(map.from(5), map.u32(1), held, pages, limit);
        if (pastEnd)
            *pastEnd += bitsFrom(map.from(5), map.u32(1), count);
        break;
    case 0x01: {
        // Entry m covers pages from m * perPage on, so only the entries below the page count
        // are read: a map costs at most pageCount / perPage + 1 bitmap pages, however many
        // entries it has and however often they repeat a bitmap page.
        const std::uint64_t perPage = std::uint64_t{format.pageSize - 4} * 8;
        const std::size_t entries = std::min<std::uint64_t>((map.size() - 1) / 4, (count + perPage - 1) / perPage);
        for (std::size_t m = 0; m < entries; ++m) {
            auto bitmapPage = static_cast<std::int32_t>(map.u32(1 + 4 * m));
            if (bitmapPage <= 0 || !file.valid(static_cast<std::uint32_t>(bitmapPage)))
                continue;
            Page page = file.page(static_cast<std::uint32_t>(bitmapPage));
            if (page.type() != 0x05)
                damaged(page.number(), "a usage map page was expected");
            addBits(page.bytes().from(4), m * perPage, held, pages, limit);
            if (pastEnd)
                *pastEnd += bitsFrom(page.bytes().from(4), m * perPage, count);
        }
        break;
    }
    default:
        damaged(at.page, "a usage map has an unknown type");
    }
    // Inline bitmaps ascend by construction; reference maps could list a page twice.
    if (!std::is_sorted(pages.begin(), pages.end()))
        std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

} // namespace kova::jet
