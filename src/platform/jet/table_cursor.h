#pragma once
// A position in a table's records, in stored order: the data pages that the table's usage map
// lists, ascending, and on each page its row slots in order. A deleted or moved-away slot is
// skipped; a slot that points to an overflow row is read there, at its own place in the order.
// Pages that the map lists but that are not data pages of this table are passed over.
//
// Counting and moving read only the pages' slot tables, never the rows; the number of live
// records of each page is kept once known (two bytes a page), so moving to any record after
// the table has been counted reads a single page. Counting first asks the system to read the
// table's pages ahead, so that a table not in memory comes off the disk in large reads, then
// walks the pages (PageWalk), a large table in parts on several cores. Cursors of one table may
// share what is known of its pages, so that a table opened again is not counted again.

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"
#include "platform/jet/page_walk.h"
#include "platform/jet/table_def.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kova::jet {

struct RowSlot;

struct RowData {
    Page page;   // keeps the bytes alive
    Bytes bytes;
    bool moved = false; // reached through an overflow pointer from the record's own slot
    std::uint16_t slot = 0; // the record's own slot, on the page of its place
};

// A table's data pages and, once read, the number of live records on each.
struct TablePages {
    std::vector<std::uint32_t> pages;
    std::vector<std::uint16_t> counts; // kUnknownCount until the page has been read
    static constexpr std::uint16_t kUnknownCount = 0xFFFF;

    TablePages(PageFile& file, const Format& format, const TableDef& table);
};

// The record whose own slot `slot` on `page` holds `row`: the row itself, or the body that its
// overflow pointers lead to (a few hops at most, each to a data page of the table defined on
// `tablePage`). Raises Damaged when the pointers cannot be followed.
RowData followRow(PageFile& file, const Format& format, std::uint32_t tablePage, Page page, RowSlot row,
                  std::uint16_t slot);

// Where a record lies: the index of its page in the table's page list, and its ordinal among
// that page's live slots. Reading a record by its place reads that one page.
struct RecordPlace {
    std::uint32_t pageIndex = 0;
    std::uint16_t inPage = 0;
};

class TableCursor {
public:
    TableCursor(std::shared_ptr<PageFile> file, const Format& format, const TableDef& table);
    // A cursor that shares `pages` with the table's other cursors, and counts through `walk`.
    TableCursor(std::shared_ptr<PageFile> file, const Format& format, const TableDef& table,
                std::shared_ptr<TablePages> pages, std::shared_ptr<PageWalk> walk);

    // The exact number of live records; reads each data page's slot table once.
    std::uint64_t count();
    // Positions on record `index` (0-based); false when there is no such record.
    bool seek(std::uint64_t index);
    // Positions on the record `back` places before the last one (0: the last record), walking the
    // pages from the table's end: reads only the pages from the end to that record's, so that the
    // last records of a table that has not been counted are at hand at once. False when the table
    // has no more than `back` records.
    bool seekFromEnd(std::uint64_t back);
    // The bytes of the record at the current position (after a successful seek).
    RowData row();
    // The place of the current position (after a successful seek), and the bytes of the record
    // at a place taken from a cursor of the same table; Damaged when no record is there.
    RecordPlace place() const { return {static_cast<std::uint32_t>(pageIndex_), inPage_}; }
    RowData row(RecordPlace place);
    // The bytes of the record in `slot` of the page at `pageIndex` (RowData::slot of a record
    // read through a cursor of the same table), without walking the page's other slots;
    // Damaged when no record is there.
    RowData row(std::uint32_t pageIndex, std::uint16_t slot);

private:
    std::uint16_t liveCount(std::size_t pageIndex);
    Page pageAt(std::uint32_t pageIndex) const;

    std::shared_ptr<PageFile> file_;
    const Format& format_;
    std::uint32_t tablePage_;
    std::shared_ptr<TablePages> pages_;
    std::shared_ptr<PageWalk> walk_;

    // Current position: page index, the record index of that page's first record (known only
    // when reached from the start), and the record's ordinal among the page's live slots.
    std::size_t pageIndex_ = 0;
    std::uint64_t pageFirst_ = 0;
    std::uint16_t inPage_ = 0;
    bool positioned_ = false;
    bool firstKnown_ = false;
};

} // namespace kova::jet
