#pragma once
// A position in a table's records, in stored order: the data pages that the table's usage map
// lists, ascending, and on each page its row slots in order. A deleted or moved-away slot is
// skipped; a slot that points to an overflow row is read there, at its own place in the order.
// Pages that the map lists but that are not data pages of this table are passed over.
//
// Counting and moving read only the pages' slot tables, never the rows; the number of live
// records of each page is kept once known (two bytes a page), so moving to any record after
// the table has been counted reads a single page.

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"
#include "platform/jet/table_def.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kova::jet {

struct RowData {
    Page page;   // keeps the bytes alive
    Bytes bytes;
};

class TableCursor {
public:
    TableCursor(std::shared_ptr<PageFile> file, const Format& format, const TableDef& table);

    // The exact number of live records; reads each data page's slot table once.
    std::uint64_t count();
    // Positions on record `index` (0-based); false when there is no such record.
    bool seek(std::uint64_t index);
    // The bytes of the record at the current position (after a successful seek).
    RowData row();

private:
    std::uint16_t liveCount(std::size_t pageIndex);

    std::shared_ptr<PageFile> file_;
    const Format& format_;
    std::uint32_t tablePage_;
    std::vector<std::uint32_t> pages_;
    std::vector<std::uint16_t> counts_;  // kUnknown until the page has been read
    static constexpr std::uint16_t kUnknown = 0xFFFF;

    // Current position: page index, the record index of that page's first record, and the
    // record's ordinal among the page's live slots.
    std::size_t pageIndex_ = 0;
    std::uint64_t pageFirst_ = 0;
    std::uint16_t inPage_ = 0;
    bool positioned_ = false;
};

} // namespace kova::jet
