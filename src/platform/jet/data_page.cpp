#include "platform/jet/data_page.h"

namespace kova::jet {

DataPage::DataPage(const Page& page, const Format& format)
    : page_(page), slots_(format.dataSlots), pageSize_(format.pageSize)
{
    Bytes b = page.bytes();
    if (b.u8(0) != 0x01)
        damaged(page.number(), "a data page was expected");
    count_ = b.u16(format.dataRowCount);
    // A row pointer addresses at most 256 slots, and the slot table must fit in the page.
    if (count_ > 256 || slots_ + 2u * count_ > pageSize_)
        damaged(page.number(), "the row count of a data page is out of range");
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

std::uint16_t DataPage::liveCount() const
{
    // live() for every slot in one pass: a row ends where the previous slot's row begins. The
    // slot table's range is checked once (the constructor made sure it fits in the page).
    const Bytes table = page_.bytes().sub(slots_, 2u * count_);
    const std::uint8_t* word = table.data();
    const std::uint32_t tableEnd = slots_ + 2u * count_;
    std::uint32_t end = pageSize_;
    std::uint16_t n = 0;
    for (std::uint16_t i = 0; i < count_; ++i, word += 2) {
        const auto slot = static_cast<std::uint16_t>(word[0] | word[1] << 8);
        const std::uint32_t start = slot & kSlotOffsetMask;
        n += !(slot & kSlotDeleted) && start >= tableEnd && end <= pageSize_ && end > start;
        end = start;
    }
    return n;
}

} // namespace kova::jet
