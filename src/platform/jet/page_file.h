#pragma once
// The one door to the pages of a database file: the operating system's side of reading it. The
// file is opened for reading only; pages are read on demand with pread and kept in a small
// cache, so memory use does not grow with the size of the database. A page number at or past
// the last whole page of the file is refused. The pages of a protected file are decoded once, as
// they are read; the system is told which pages will be read soon, and which parts of a sparse
// file are holes.
//
// Reads ask for pages mostly in ascending order. A page asked for shortly after the previous one
// starts a run: the pages from there on are read with one call into a run buffer and served from
// it, so that such a read costs one system call per run rather than one per page. Run pages
// bypass the cache, so a long read does not push out the pages that are read again and again.
// Walks over a long list of pages, on several threads, are PageWalk's (page_walk.h).

#include "platform/jet/bytes.h"
#include "platform/jet/page_codec.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace kova::jet {

class Page {
public:
    Page() = default;
    // `data` points to the page's `size` bytes and keeps the buffer that holds them alive.
    Page(std::uint32_t number, std::shared_ptr<const std::uint8_t> data, std::uint32_t size)
        : number_(number), size_(size), data_(std::move(data)) {}
    std::uint32_t number() const { return number_; }
    Bytes bytes() const { return Bytes(std::span(data_.get(), size_), number_); }
    std::uint8_t type() const { return data_.get()[0]; }

private:
    std::uint32_t number_ = 0;
    std::uint32_t size_ = 0;
    std::shared_ptr<const std::uint8_t> data_;
};

// Pages first .. end - 1.
struct PageSpan {
    std::uint32_t first;
    std::uint32_t end;
};

class PageFile {
public:
    // Opens the file read-only; the page size is set once the header has been read. Anything but
    // a regular file (a FIFO, a device, a folder) is refused at once, without waiting on it.
    // Messages name the file `shownAs` (the path as a person gave it), or its path when empty.
    explicit PageFile(const std::filesystem::path& path, std::string_view shownAs = {});
    // The same for the file open for reading on `fd`, which it takes over: closed with it, or at
    // once when it is refused. `path` names the file in messages.
    PageFile(int fd, const std::filesystem::path& path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The file's name in messages.
    const std::string& name() const { return name_; }
    std::uint64_t fileSize() const { return size_; }

    // Reads `length` bytes at `offset`; short reads are an error.
    std::vector<std::uint8_t> readAt(std::uint64_t offset, std::size_t length) const;
    // Tells the system that pages `first` .. `first` + `count` - 1 will be read soon, so that
    // it reads those not yet in memory ahead, all at once; a hint only, never an error.
    void willNeed(std::uint32_t first, std::uint32_t count) const;

    // Sets the page size and, for a protected file, the codec that decodes each page read after
    // page 0 (once, as it is read: cached and read-ahead pages are plain).
    void setPageSize(std::uint32_t pageSize, std::shared_ptr<const PageCodec> codec = nullptr);
    std::uint32_t pageSize() const { return pageSize_; }
    std::uint32_t pageCount() const { return pageCount_; }

    // The pages that hold data, as ascending spans that do not touch: all pages, but for the holes
    // of a sparse file. A page in a hole reads as zeros and is no page of any table, so what
    // lists pages passes over it, and the file costs what it holds. Found when the page size is
    // set; only a file that takes fewer blocks than its size is asked for its holes.
    const std::vector<PageSpan>& heldPages() const { return held_; }
    std::uint64_t heldPageCount() const { return heldPageCount_; }
    // The bytes of the file outside its holes (its size when it has none).
    std::uint64_t heldSize() const { return heldSize_; }

    // Page `number`; a damaged-file error when it is 0 with allowHeader false, or past the file.
    Page page(std::uint32_t number);
    bool valid(std::uint32_t number) const { return number > 0 && number < pageCount_; }

    // Pages `first` .. `first` + `count` - 1 (below the page count), decoded, into `out`; bypasses
    // the cache and touches no state of the PageFile, so that several threads read at once.
    void readPages(std::uint32_t first, std::uint32_t count, std::uint8_t* out) const;

    // The pages read from the file so far, by every thread (pages served from the cache or a run
    // buffer not counted again): what a reader cost, for tests and benchmarks.
    std::uint64_t pagesRead() const { return pagesRead_; }

    // A page within kRunGap pages after the previous page read starts a run of kRunPages pages.
    static constexpr std::uint32_t kRunPages = 32;
    static constexpr std::uint32_t kRunGap = 8;

private:
    void findHeldPages();
    void readInto(std::uint64_t offset, std::uint8_t* out, std::size_t length) const;
    Page readRun(std::uint32_t number);
    void decode(std::uint32_t number, std::uint8_t* data) const
    {
        if (codec_ && number != 0)
            codec_->decode(number, data, pageSize_);
    }

    std::filesystem::path path_;
    std::string name_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint32_t pageSize_ = 0;
    std::uint32_t pageCount_ = 0;
    std::shared_ptr<const PageCodec> codec_;
    std::vector<PageSpan> held_;
    std::uint64_t heldPageCount_ = 0;
    std::uint64_t heldSize_ = 0;

    static constexpr std::size_t kCachePages = 256;
    std::list<std::uint32_t> lru_; // most recent first
    std::unordered_map<std::uint32_t,
                       std::pair<std::shared_ptr<const std::uint8_t>, std::list<std::uint32_t>::iterator>>
        cache_;

    std::shared_ptr<std::vector<std::uint8_t>> run_; // pages runFirst_ .. runFirst_ + runCount_ - 1
    std::uint32_t runFirst_ = 0;
    std::uint32_t runCount_ = 0;
    std::uint32_t lastRead_ = 0; // the page read last outside the cache (0: none yet)
    mutable std::atomic<std::uint64_t> pagesRead_{0};
};

} // namespace kova::jet
