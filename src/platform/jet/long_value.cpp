/*
 * Assembles a memo or OLE value from its header. The top two bits of the first word choose the
 * path: data inline after the 12 header bytes, in one row elsewhere, or in a chain of rows linked
 * by pointers. Data fetched from other rows is charged to both budgets before it is copied; inline
 * data is not charged.
 */
#include "platform/jet/long_value.h"

#include "platform/jet/data_page.h"

#include <algorithm>
#include <unordered_set>

namespace kova::jet {
namespace {

// The returned bytes lie in the page put in holder, so use them before holder is refilled or
// destroyed.
Bytes longValueRow(PageFile& file, const Format& format, RowPointer at, Page& holder)
{
    if (!file.valid(at.page))
        damaged(at.page, "a memo or OLE value points outside the file");
    holder = file.page(at.page);
    DataPage page(holder, format);
    auto row = page.row(at.slot);
    if (!row)
        damaged(at.page, "a memo or OLE value's row is missing");
    return row->bytes;
}

} // namespace

std::vector<std::uint8_t> readLongValue(PageFile& file, const Format& format, Bytes header, ByteBudget& budget,
                                        ByteBudget& database)
{
    const auto take = [&](std::uint64_t bytes, std::uint32_t page) {
        budget.take(bytes, page);
        database.take(bytes, page);
    };
    if (header.size() < 12)
        damaged(header.page(), "a memo or OLE value's header is too short");
    const std::uint32_t word = header.u32(0);
    const std::uint64_t length = word & 0x3FFFFFFFu;
    // For example, 0x80000005 gives kind 0x80 and length 5.
    const std::uint8_t kind = static_cast<std::uint8_t>(word >> 24) & 0xC0;

    if (kind == 0x80) {
        if (length > header.size() - 12)
            damaged(header.page(), "an inline memo or OLE value is longer than its row");
        Bytes data = header.sub(12, static_cast<std::size_t>(length));
        return {data.data(), data.data() + data.size()};
    }

    Page holder;
    RowPointer at = RowPointer::from(header.u32(4));
    if (kind == 0x40) {
        Bytes row = longValueRow(file, format, at, holder);
        if (length > row.size())
            damaged(at.page, "a memo or OLE value is longer than its row");
        take(length, at.page);
        return {row.data(), row.data() + length};
    }

    std::vector<std::uint8_t> out;
    std::unordered_set<std::uint32_t> seen;
    std::uint32_t pointer = header.u32(4);
    while (out.size() < length && pointer != 0) {
        // Reaching length would end a loop anyway, but a repeated pointer would copy the same row
        // twice.
        if (!seen.insert(pointer).second)
            damaged(pointer >> 8, "a memo or OLE value's chain loops");
        Bytes row = longValueRow(file, format, RowPointer::from(pointer), holder);
        // Keeps size() - 4 below from wrapping and makes each round add data.
        if (row.size() <= 4)
            damaged(pointer >> 8, "a memo or OLE value's chain row holds no data");
        // The last row is cut to what is still missing: length 5000 over rows of 2034 bytes gives
        // 2030, 2030 and 940.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(row.size() - 4, length - out.size()));
        take(piece, pointer >> 8);
        pointer = row.u32(0);
        out.insert(out.end(), row.data() + 4, row.data() + 4 + piece);
    }
    return out;
}

} // namespace kova::jet
