/*
 * Serves pages from a buffer filled by one read of up to 32 pages, and leaves a page that is
 * neither in the run nor close after the previous one to the caller.
 */
#include "platform/jet/page_run.h"

#include "platform/jet/page_file.h"

#include <algorithm>

namespace kova::jet {

std::optional<Page> PageRun::page(std::uint32_t number)
{
    const std::uint32_t previous = last_;
    // Updated even when nothing is returned: after page 100 is declined, 101 to 108 can start a
    // run.
    last_ = number;
    const std::uint32_t size = file_->pageSize();
    if (number < first_ || number - first_ >= count_) {
        const bool follows = number > previous && number - previous <= kGap;
        if (!follows || number >= file_->pageCount())
            return std::nullopt;
        const std::uint32_t count = std::min(kPages, file_->pageCount() - number);
        if (!buffer_ || buffer_.use_count() > 1 || capacity_ < std::size_t{count} * size) {
            // Not zeroed: readPages fills every byte of the run or raises an error.
            capacity_ = std::size_t{kPages} * size;
            buffer_ = std::make_shared_for_overwrite<std::uint8_t[]>(capacity_);
        }
        // Emptied before the read, so that if readPages throws, no later call takes a partly
        // filled buffer for a run.
        count_ = 0;
        file_->readPages(number, count, buffer_.get());
        first_ = number;
        count_ = count;
    }
    const std::size_t offset = std::size_t{number - first_} * size;
    return Page(number, std::shared_ptr<const std::uint8_t>(buffer_, buffer_.get() + offset), size);
}

} // namespace kova::jet
