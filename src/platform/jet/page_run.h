#pragma once
// A reader of pages asked for in ascending order, as a walk over a table's data pages asks for
// them. A page shortly after the previous one asked for starts a run: the pages from there on
// are read with one call into the run's buffer and served from it, so that such a walk costs
// one system call per run rather than one per page. A page far from the previous one is left to
// the caller to read alone, so that a walk over a sparse table does not read the pages between.
//
// A run reads through PageFile::readPages and keeps no other state of the file, so that several
// runs over one file may read on their own threads at once.

#include "platform/jet/page.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kova::jet {

class PageFile;

class PageRun {
public:
    explicit PageRun(const PageFile& file) : file_(&file) {}

    // Page `number` from the run, reading a new run from there when it follows the previous page
    // asked for closely enough; nothing when it does not (or is past the file's last page).
    std::optional<Page> page(std::uint32_t number);

private:
    // A page within kGap pages after the previous page asked for starts a run of kPages pages.
    static constexpr std::uint32_t kPages = 32;
    static constexpr std::uint32_t kGap = 8;

    const PageFile* file_;
    // Pages first_ .. first_ + count_ - 1. The buffer is refilled in place unless pages of the
    // previous run are still in use.
    std::shared_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0; // bytes in buffer_
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t last_ = 0; // the page asked for last (0: none yet)
};

} // namespace kova::jet
