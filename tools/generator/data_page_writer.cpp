#include "data_page_writer.h"

#include "jet4.h"
#include "little_endian.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {

DataPageWriter::DataPageWriter(PageWriter& file, std::uint32_t owner)
    : file_(file), owner_(owner), page_(jet4::kPageSize)
{
}

bool DataPageWriter::fits(std::size_t size) const
{
    return isOpen_ && rows_ < jet4::kMaxRowsPerPage && jet4::kSlotsAt + 2 * std::size_t(rows_ + 1) + size <= lowest_;
}

void DataPageWriter::open()
{
    finish();
    std::fill(page_.begin(), page_.end(), 0);
    page_[0] = jet4::kDataPage;
    page_[1] = 0x01;
    put32(&page_[jet4::kOwnerAt], owner_);
    number_ = file_.allocate();
    isOpen_ = true;
    rows_ = 0;
    lowest_ = jet4::kPageSize;
}

std::uint32_t DataPageWriter::add(std::span<const std::uint8_t> row, bool deleted)
{
    if (row.size() > jet4::kMaxRowSize)
        throw std::logic_error("row larger than a page");
    if (!fits(row.size()))
        open();
    lowest_ -= row.size();
    std::copy(row.begin(), row.end(), page_.begin() + static_cast<std::ptrdiff_t>(lowest_));
    const auto slot = static_cast<std::uint16_t>(lowest_ | (deleted ? jet4::kDeletedSlot : 0));
    put16(&page_[jet4::kSlotsAt + 2 * std::size_t(rows_)], slot);
    const int index = rows_++;
    put16(&page_[jet4::kRowCountAt], static_cast<std::uint16_t>(rows_));
    put16(&page_[jet4::kFreeSpaceAt], static_cast<std::uint16_t>(lowest_ - jet4::kSlotsAt - 2 * std::size_t(rows_)));
    return jet4::rowPointer(number_, index);
}

void DataPageWriter::finish()
{
    if (!isOpen_)
        return;
    file_.write(number_, page_.data());
    pages_.add(number_);
    isOpen_ = false;
}

} // namespace kova::generator
