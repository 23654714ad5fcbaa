#pragma once
// A data page (type 0x01): table rows, long-value rows and usage-map rows. Rows are packed
// from the end of the page downward; the slot table after the header gives each row's start.
//
//   slot word  & 0x1FFF  start of the row in the page
//              & 0x8000  deleted, or the body of a row moved elsewhere (read through its pointer)
//              & 0x4000  (alone) an overflow pointer: the row's first 4 bytes point to its body
//
// Jackcess and the mdbtools notes read the two flag bits this way, while mdbtools' code and
// mdb-reader treat 0x4000 as "deleted"; the files decide for the former: every slot with 0x4000
// alone holds a row pointer to a 0x8000 slot, and deleted slots carry both bits.
// A row ends where the row of the previous slot begins (the page end for slot 0).

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstdint>
#include <optional>

namespace kova::jet {

inline constexpr std::uint16_t kSlotDeleted = 0x8000;
inline constexpr std::uint16_t kSlotOverflow = 0x4000;
inline constexpr std::uint16_t kSlotOffsetMask = 0x1FFF;

struct RowSlot {
    std::uint16_t flags; // the two high bits of the slot word
    Bytes bytes;         // the row's bytes within the page
};

class DataPage {
public:
    // Checks that `page` is a data page whose slot table fits; raises Damaged otherwise.
    DataPage(const Page& page, const Format& format);

    std::uint32_t number() const { return page_.number(); }
    std::uint32_t owner() const { return page_.bytes().u32(4); }
    std::uint16_t slotCount() const { return count_; }
    std::uint16_t slotWord(std::uint16_t index) const;

    // The row of slot `index`, or nothing when the slot's extent is not a valid range.
    std::optional<RowSlot> row(std::uint16_t index) const;

    // Whether slot `index` holds a record of the table: not deleted or moved, valid extent.
    bool live(std::uint16_t index) const;

private:
    Page page_;
    std::uint32_t slots_;
    std::uint16_t count_;
    std::uint32_t pageSize_;
};

// The number of records of the table defined on page `tablePage` that the page `page` holds:
// its live slots when it is a data page of that table, else none (a usage map may list pages
// given to something else). Reads only the slot table; raises Damaged when that does not fit in
// the page, or when the page is of no kind (zeroed or overwritten: the records there are lost).
std::uint16_t liveRecords(Bytes page, const Format& format, std::uint32_t tablePage);

// Raises Damaged when `page`, listed by a table's usage map, is of no kind of page at all
// (zeroed, or overwritten): it was one of the table's, and its records are lost.
void checkListedPage(Bytes page);

// A row pointer: page number in the upper 24 bits, slot index in the low 8 bits.
struct RowPointer {
    std::uint32_t page;
    std::uint16_t slot;
    static RowPointer from(std::uint32_t value)
    {
        return {value >> 8, static_cast<std::uint16_t>(value & 0xFF)};
    }
};

} // namespace kova::jet
