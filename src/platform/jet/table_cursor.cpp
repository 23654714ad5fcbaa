#include "platform/jet/table_cursor.h"

#include "platform/jet/data_page.h"
#include "platform/jet/usage_map.h"

#include <algorithm>

namespace kova::jet {
namespace {

// Asks the system to read ahead the spans of `pages` (ascending; pages at most kSpanGap apart
// form one span), so that pages not in memory come off the disk in large reads, many at once,
// rather than a run at a time as the count reaches them.
void readAhead(const PageFile& file, const std::vector<std::uint32_t>& pages)
{
    constexpr std::uint32_t kSpanGap = 32;
    for (std::size_t i = 0; i < pages.size();) {
        std::size_t next = i + 1;
        while (next < pages.size() && pages[next] - pages[next - 1] <= kSpanGap)
            ++next;
        file.willNeed(pages[i], pages[next - 1] - pages[i] + 1);
        i = next;
    }
}

} // namespace

TablePages::TablePages(PageFile& file, const Format& format, const TableDef& table)
    : pages(readUsageMap(file, format, table.ownedPages)), counts(pages.size(), kUnknownCount)
{
}

TableCursor::TableCursor(std::shared_ptr<PageFile> file, const Format& format, const TableDef& table)
    : TableCursor(file, format, table, std::make_shared<TablePages>(*file, format, table),
                  std::make_shared<PageWalk>(*file))
{
}

TableCursor::TableCursor(std::shared_ptr<PageFile> file, const Format& format, const TableDef& table,
                         std::shared_ptr<TablePages> pages, std::shared_ptr<PageWalk> walk)
    : file_(std::move(file)), format_(format), tablePage_(table.page), pages_(std::move(pages)), walk_(std::move(walk))
{
}

std::uint16_t TableCursor::liveCount(std::size_t pageIndex)
{
    std::uint16_t& known = pages_->counts[pageIndex];
    if (known == TablePages::kUnknownCount)
        known = liveRecords(file_->page(pages_->pages[pageIndex]).bytes(), format_, tablePage_);
    return known;
}

std::uint64_t TableCursor::count()
{
    // Moving before counting may have counted some pages; they are counted again with the rest
    // rather than left out of the walk's runs. A table counted once is not read again.
    std::vector<std::uint16_t>& counts = pages_->counts;
    if (std::find(counts.begin(), counts.end(), TablePages::kUnknownCount) != counts.end()) {
        readAhead(*file_, pages_->pages);
        // Each visit writes its own page's count only: the file may visit pages on several threads.
        walk_->walk(pages_->pages, [&](std::size_t i, Bytes page) { counts[i] = liveRecords(page, format_, tablePage_); });
    }
    std::uint64_t total = 0;
    for (const std::uint16_t n : counts)
        total += n;
    return total;
}

bool TableCursor::seek(std::uint64_t index)
{
    std::size_t p = 0;
    std::uint64_t first = 0;
    if (positioned_ && firstKnown_ && index >= pageFirst_) {
        p = pageIndex_;
        first = pageFirst_;
    }
    for (; p < pages_->pages.size(); ++p) {
        const std::uint16_t n = liveCount(p);
        if (index < first + n) {
            pageIndex_ = p;
            pageFirst_ = first;
            inPage_ = static_cast<std::uint16_t>(index - first);
            positioned_ = true;
            firstKnown_ = true;
            return true;
        }
        first += n;
    }
    return false;
}

bool TableCursor::seekFromEnd(std::uint64_t back)
{
    std::uint64_t after = 0; // records on the pages past page p
    for (std::size_t p = pages_->pages.size(); p-- > 0;) {
        const std::uint16_t n = liveCount(p);
        if (back < after + n) {
            pageIndex_ = p;
            inPage_ = static_cast<std::uint16_t>(n - 1 - (back - after));
            positioned_ = true;
            firstKnown_ = false;
            return true;
        }
        after += n;
    }
    return false;
}

RowData TableCursor::row()
{
    if (!positioned_)
        throw Error(ErrorKind::NotFound, "There is no current record.");
    return row(place());
}

Page TableCursor::pageAt(std::uint32_t pageIndex) const
{
    if (pageIndex >= pages_->pages.size())
        damaged(tablePage_, "a record's place lies past the table's pages");
    return file_->page(pages_->pages[pageIndex]);
}

RowData TableCursor::row(RecordPlace place)
{
    Page page = pageAt(place.pageIndex);
    DataPage data(page, format_);
    std::uint16_t seen = 0;
    for (std::uint16_t slot = 0; slot < data.slotCount(); ++slot) {
        if (!data.live(slot) || seen++ != place.inPage)
            continue;
        return followRow(*file_, format_, tablePage_, page, *data.row(slot), slot);
    }
    damaged(page.number(), "a data page changed while it was read");
}

RowData TableCursor::row(std::uint32_t pageIndex, std::uint16_t slot)
{
    Page page = pageAt(pageIndex);
    DataPage data(page, format_);
    if (slot >= data.slotCount() || !data.live(slot))
        damaged(page.number(), "a record's slot holds no record");
    return followRow(*file_, format_, tablePage_, page, *data.row(slot), slot);
}

RowData followRow(PageFile& file, const Format& format, std::uint32_t tablePage, Page page, RowSlot row,
                  std::uint16_t slot)
{
    // Follow an overflow pointer to the row's body; a few hops at most, never in a loop.
    bool moved = false;
    for (int hop = 0; row.flags == kSlotOverflow; ++hop) {
        moved = true;
        if (hop == 8 || row.bytes.size() < 4)
            damaged(page.number(), "an overflow row cannot be followed");
        RowPointer at = RowPointer::from(row.bytes.u32(0));
        if (!file.valid(at.page))
            damaged(page.number(), "an overflow row points outside the file");
        page = file.page(at.page);
        if (page.type() != 0x01 || page.bytes().u32(4) != tablePage)
            damaged(at.page, "an overflow row points to another table's page");
        DataPage target(page, format);
        auto next = target.row(at.slot);
        if (!next)
            damaged(at.page, "an overflow row is missing");
        row = *next;
        if (row.flags == (kSlotDeleted | kSlotOverflow))
            damaged(at.page, "an overflow row points to a deleted row");
    }
    return RowData{page, row.bytes, moved, slot};
}

} // namespace kova::jet
