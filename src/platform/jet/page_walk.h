#pragma once
// A walk over a long list of a file's pages, ascending (counting a table's records). Pages close
// together are read in runs, one system call per run rather than one per page; runs go into the
// walk's own buffers and bypass the page file's cache, so a walk over a large table does not push
// out the pages that are read again and again.
//
// A long list is split into parts of consecutive pages, each read in runs on its own core with
// its own buffer, on the walk's helper threads (Workers): most of such a walk is the system
// copying pages, and that runs on as many cores as there are threads reading. A walk keeps its
// helpers and buffers between walks; an open database has one.

#include "platform/jet/bytes.h"
#include "platform/jet/page_file.h"
#include "platform/jet/workers.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kova::jet {

class PageWalk {
public:
    explicit PageWalk(const PageFile& file) : file_(file) {}
    PageWalk(const PageWalk&) = delete;
    PageWalk& operator=(const PageWalk&) = delete;

    // Calls visit(i, bytes of page pages[i]) once for every i; `pages` ascends. Pages close
    // together are read in runs, and a long list in parts on several threads at once, so `visit`
    // may run on several threads at once and must touch only what belongs to its i. Raises the
    // error of the first page in list order that could not be read or that `visit` refused
    // (the visits of the pages before it have been made, some after it may have been).
    void walk(std::span<const std::uint32_t> pages, const std::function<void(std::size_t, Bytes)>& visit);

private:
    void walkPart(std::span<const std::uint32_t> pages, std::size_t begin, std::size_t end, std::uint8_t* buffer,
                  const std::function<void(std::size_t, Bytes)>& visit) const;

    const PageFile& file_;
    // A walk is split into parts of at least kPartPages pages (2 MB of 4 KB pages), so that a
    // part's reading outweighs handing it to a helper. Each part has its run buffer, kept.
    static constexpr std::size_t kPartPages = 512;
    Workers workers_;
    std::vector<std::vector<std::uint8_t>> partBuffers_;
};

} // namespace kova::jet
