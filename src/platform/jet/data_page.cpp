#include "platform/jet/data_page.h"

namespace kova::jet {
namespace {

// The number of slots of data page `page`, checked: a row pointer addresses at most 256 slots,
// and the slot table must fit in the page.
std::uint16_t slotCountOf(Bytes page, const Format& format)
{
    const std::uint16_t count = page.u16(format.dataRowCount);
    if (count > 256 || format.dataSlots + 2u * count > format.pageSize)
        damaged(page.page(), "the row count of a data page is out of range");
    return count;
}

} // namespace

DataPage::DataPage(const Page& page, const Format& format)
    : page_(page), slots_(format.dataSlots), pageSize_(format.pageSize)
{
    if (page.type() != 0x01)
        damaged(page.number(), "a data page was expected");
    count_ = slotCountOf(page.bytes(), format);
}

std::uint16_t DataPage::slotWord(std::uint16_t index) const
{
    return page_.bytes().u16(slots_ + 2u * index);
}

std::optional<RowSlot> DataPage::row(std::uint16_t index) const
{
    if (index >= count_)
        return std::nullopt;
    std::uint16_t word = slotWord(index);
    std::uint32_t start = word & kSlotOffsetMask;
    std::uint32_t end = index == 0 ? pageSize_ : (slotWord(static_cast<std::uint16_t>(index - 1)) & kSlotOffsetMask);
    if (start < slots_ + 2u * count_ || end > pageSize_ || end <= start)
        return std::nullopt;
    return RowSlot{static_cast<std::uint16_t>(word & (kSlotDeleted | kSlotOverflow)),
                   page_.bytes().sub(start, end - start)};
}

bool DataPage::live(std::uint16_t index) const
{
    if (index >= count_ || (slotWord(index) & kSlotDeleted))
        return false;
    return row(index).has_value();
}

void checkListedPage(Bytes page)
{
    const std::uint8_t type = page.u8(0);
    if (type == 0x00 || type > 0x05)
        damaged(page.page(), "a page that holds the table's records is zeroed or overwritten");
}

std::uint16_t liveRecords(Bytes page, const Format& format, std::uint32_t tablePage)
{
    // A page of another kind or of another table holds none of the table's records: a map may
    // still list a page that was given to something else.
    checkListedPage(page);
    if (page.u8(0) != 0x01 || page.u32(4) != tablePage)
        return 0;
    const std::uint16_t count = slotCountOf(page, format);
    // live() for every slot in one pass: a row ends where the previous slot's row begins. The
    // slot table's range is checked once.
    const std::uint8_t* word = page.sub(format.dataSlots, 2u * count).data();
    const std::uint32_t tableEnd = format.dataSlots + 2u * count;
    const std::uint32_t pageSize = format.pageSize;
    std::uint32_t end = pageSize;
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < count; ++i, word += 2) {
        const auto slot = static_cast<std::uint16_t>(word[0] | word[1] << 8);
        const std::uint32_t start = slot & kSlotOffsetMask;
        n += !(slot & kSlotDeleted) && start >= tableEnd && end <= pageSize && end > start;
        end = start;
    }
    return n;
}

} // namespace kova::jet
