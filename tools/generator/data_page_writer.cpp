/*
 * Packs rows into one page buffer and moves on to a newly allocated page when a row no longer
 * fits. Large rows can bypass that buffer through addAlone(), which builds and writes a separate
 * page. Both routes share the same layout helpers and record their pages in one set. The caller
 * has to end with finish(), or the last open page is not written.
 */
#include "data_page_writer.h"

#include "jet4.h"
#include "little_endian.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {
namespace {

void startPage(std::vector<std::uint8_t>& page, std::uint32_t owner)
{
    std::fill(page.begin(), page.end(), 0);
    page[0] = jet4::kDataPage;
    page[1] = 0x01;
    put32(&page[jet4::kOwnerAt], owner);
}

// Puts the row below the lowest one and gives it the next slot.
void placeRow(std::vector<std::uint8_t>& page, int& rows, std::size_t& lowest, std::span<const std::uint8_t> row,
              bool deleted)
{
    // Example with a 4096-byte page: a first row of 100 bytes starts at 3996, its slot takes the
    // two bytes at 14, and 3996 - 14 - 2 = 3980 bytes stay free. The row count is raised before
    // the free space is computed so that the new slot is included.
    lowest -= row.size();
    std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(lowest));
    const auto slot = static_cast<std::uint16_t>(lowest | (deleted ? jet4::kDeletedSlot : 0));
    put16(&page[jet4::kSlotsAt + 2 * std::size_t(rows)], slot);
    ++rows;
    put16(&page[jet4::kRowCountAt], static_cast<std::uint16_t>(rows));
    put16(&page[jet4::kFreeSpaceAt], static_cast<std::uint16_t>(lowest - jet4::kSlotsAt - 2 * std::size_t(rows)));
}

void checkSize(std::span<const std::uint8_t> row)
{
    if (row.size() > jet4::kMaxRowSize)
        throw std::logic_error("row larger than a page");
}

} // namespace

DataPageWriter::DataPageWriter(PageWriter& file, std::uint32_t owner)
    : file_(file), owner_(owner), page_(jet4::kPageSize)
{
}

bool DataPageWriter::fits(std::size_t size) const
{
    // Counts `rows_ + 1` slots because the new row needs its own. Without an open page the answer
    // is false, which makes add() open the first one.
    return isOpen_ && rows_ < jet4::kMaxRowsPerPage && jet4::kSlotsAt + 2 * std::size_t(rows_ + 1) + size <= lowest_;
}

void DataPageWriter::open()
{
    // The old page must be written before startPage() clears the buffer they share.
    finish();
    startPage(page_, owner_);
    number_ = file_.allocate();
    isOpen_ = true;
    rows_ = 0;
    lowest_ = jet4::kPageSize;
}

std::uint32_t DataPageWriter::add(std::span<const std::uint8_t> row, bool deleted)
{
    checkSize(row);
    if (!fits(row.size()))
        open();
    placeRow(page_, rows_, lowest_, row, deleted);
    return jet4::rowPointer(number_, rows_ - 1);
}

std::uint32_t DataPageWriter::addAlone(std::span<const std::uint8_t> row)
{
    checkSize(row);
    // A local buffer leaves the open page and its counters untouched.
    std::vector<std::uint8_t> page(jet4::kPageSize);
    startPage(page, owner_);
    int rows = 0;
    std::size_t lowest = jet4::kPageSize;
    placeRow(page, rows, lowest, row, false);
    const std::uint32_t number = file_.allocate();
    file_.write(number, page.data());
    pages_.add(number);
    return jet4::rowPointer(number, 0);
}

void DataPageWriter::finish()
{
    // Makes a repeated call do nothing, and lets open() call this before there is a first page.
    if (!isOpen_)
        return;
    file_.write(number_, page_.data());
    pages_.add(number_);
    isOpen_ = false;
}

} // namespace kova::generator
