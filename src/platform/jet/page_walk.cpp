#include "platform/jet/page_walk.h"

#include <algorithm>

namespace kova::jet {

void PageWalk::walk(std::span<const std::uint32_t> pages, const std::function<void(std::size_t, Bytes)>& visit)
{
    const std::size_t parts = std::clamp<std::size_t>(pages.size() / kPartPages, 1, Workers::parallelism());
    partBuffers_.resize(std::max(partBuffers_.size(), parts));
    for (std::size_t part = 0; part < parts; ++part)
        partBuffers_[part].resize(std::size_t{PageFile::kRunPages} * file_.pageSize());
    const auto bound = [&](std::size_t part) { return pages.size() * part / parts; };
    workers_.run(parts, [&](std::size_t part) {
        walkPart(pages, bound(part), bound(part + 1), partBuffers_[part].data(), visit);
    });
}

// Pages[begin] .. pages[end - 1], in runs: a run goes on while the next page listed is at most
// kRunGap pages after the previous one and within kRunPages of the run's first page, so a run
// reads at most kRunGap pages per page listed, and runs never overlap.
void PageWalk::walkPart(std::span<const std::uint32_t> pages, std::size_t begin, std::size_t end,
                        std::uint8_t* buffer, const std::function<void(std::size_t, Bytes)>& visit) const
{
    const std::uint32_t pageCount = file_.pageCount();
    const std::uint32_t pageSize = file_.pageSize();
    for (std::size_t i = begin; i < end;) {
        const std::uint32_t first = pages[i];
        if (first >= pageCount)
            damaged(first, "a page number points past the end of the file");
        std::size_t next = i + 1;
        while (next < end && pages[next] > pages[next - 1] && pages[next] - pages[next - 1] <= PageFile::kRunGap &&
               pages[next] - first < PageFile::kRunPages && pages[next] < pageCount)
            ++next;
        file_.readPages(first, pages[next - 1] - first + 1, buffer);
        for (; i < next; ++i) {
            const std::uint8_t* at = buffer + std::size_t{pages[i] - first} * pageSize;
            visit(i, Bytes(std::span(at, pageSize), pages[i]));
        }
    }
}

} // namespace kova::jet
