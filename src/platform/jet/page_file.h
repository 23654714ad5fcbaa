#pragma once
// The one door to the pages of a database file. The file is opened for reading only; pages are
// read on demand with pread and kept in a small cache, so memory use does not grow with the
// size of the database. A page number at or past the last whole page of the file is refused.
//
// Walks over many pages (reading a catalog, moving through a table) ask for pages in ascending
// order; they are read in runs (see page_run.h). Run pages bypass the cache, so a walk over a
// large table does not push out the pages that are read again and again.
//
// All pages come off the disk through readPages, which uses pread alone and may be called from
// several threads at once; the cache and the run of page() belong to one thread.

#include "platform/jet/bytes.h"
#include "platform/jet/page.h"
#include "platform/jet/page_run.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kova::jet {

class PageFile {
public:
    // Opens the file read-only; the page size is set once the header has been read. Anything but
    // a regular file (a FIFO, a device, a folder) is refused at once, without waiting on it.
    explicit PageFile(const std::filesystem::path& path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t fileSize() const { return size_; }

    // Reads `length` bytes at `offset`; short reads are an error.
    std::vector<std::uint8_t> readAt(std::uint64_t offset, std::size_t length) const;
    // Reads pages `first` .. `first` + `count` - 1 into `out` (`count` pages); a damaged-file
    // error when they reach past the last whole page.
    void readPages(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const;
    // Page `number` read on its own into a buffer of its own, past the cache and the run.
    Page readPage(std::uint32_t number) const;
    // Tells the system that pages `first` .. `first` + `count` - 1 will be read soon, so that
    // it reads those not yet in memory ahead, all at once; a hint only, never an error.
    void willNeed(std::uint32_t first, std::uint32_t count) const;

    void setPageSize(std::uint32_t pageSize);
    std::uint32_t pageSize() const { return pageSize_; }
    std::uint32_t pageCount() const { return pageCount_; }

    // Page `number`; a damaged-file error when it is 0 with allowHeader false, or past the file.
    Page page(std::uint32_t number);
    bool valid(std::uint32_t number) const { return number > 0 && number < pageCount_; }

private:
    void readInto(std::uint64_t offset, std::uint8_t* out, std::size_t length) const;

    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint32_t pageSize_ = 0;
    std::uint32_t pageCount_ = 0;

    static constexpr std::size_t kCachePages = 256;
    std::list<std::uint32_t> lru_; // most recent first
    std::unordered_map<std::uint32_t,
                       std::pair<std::shared_ptr<const std::uint8_t>, std::list<std::uint32_t>::iterator>>
        cache_;
    PageRun run_{*this};
};

} // namespace kova::jet
