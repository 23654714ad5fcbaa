#include "platform/jet/live_counts.h"

#include "platform/jet/data_page.h"
#include "platform/jet/page_run.h"
#include "platform/jet/table_cursor.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace kova::jet {
namespace {

// A part is worth a thread of its own from this many pages (8 MB of 4 KB pages) on; at most
// kMaxParts parts, each reading through its own run buffer (32 pages).
constexpr std::size_t kPagesPerPart = 2048;
constexpr std::size_t kMaxParts = 4;

void countPart(const PageFile& file, const Format& format, std::uint32_t tablePage, TablePages& pages,
               std::size_t begin, std::size_t end)
{
    PageRun run(file);
    for (std::size_t i = begin; i < end; ++i) {
        if (pages.counts[i] != TablePages::kUnknownCount)
            continue;
        const std::uint32_t number = pages.pages[i];
        std::optional<Page> walked = run.page(number);
        pages.counts[i] = liveRecords(walked ? *walked : file.readPage(number), format, tablePage);
    }
}

// Asks the system to read ahead the spans of the pages still to be counted (pages at most
// kSpanGap apart form one span), so that pages not in memory come off the disk in large reads,
// many at once, while the parts count the pages already there.
void readAhead(const PageFile& file, const TablePages& pages)
{
    constexpr std::uint32_t kSpanGap = 32;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool open = false;
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        if (pages.counts[i] != TablePages::kUnknownCount)
            continue;
        const std::uint32_t number = pages.pages[i];
        if (open && number - last <= kSpanGap) {
            last = number;
            continue;
        }
        if (open)
            file.willNeed(first, last - first + 1);
        first = last = number;
        open = true;
    }
    if (open)
        file.willNeed(first, last - first + 1);
}

} // namespace

std::uint16_t liveRecords(const Page& page, const Format& format, std::uint32_t tablePage)
{
    if (page.type() != 0x01 || page.bytes().u32(4) != tablePage)
        return 0;
    return DataPage(page, format).liveCount();
}

void countLiveRecords(const PageFile& file, const Format& format, std::uint32_t tablePage, TablePages& pages)
{
    const std::size_t total = pages.pages.size();
    // Asked once: the system reads a file to answer.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts = std::clamp<std::size_t>(total / kPagesPerPart, 1, std::min(cores, kMaxParts));
    // Parts 1 .. parts-1 on threads of their own, part 0 on this one; then each part's error in
    // the order of the pages. Parts whose thread cannot be started are left to this thread.
    const auto bound = [&](std::size_t part) { return total * part / parts; };
    readAhead(file, pages);
    std::vector<std::future<void>> others;
    std::size_t started = 1;
    try {
        for (; started < parts; ++started)
            others.push_back(std::async(std::launch::async, countPart, std::cref(file), std::cref(format), tablePage,
                                        std::ref(pages), bound(started), bound(started + 1)));
    } catch (const std::system_error&) {
    }
    countPart(file, format, tablePage, pages, 0, bound(1));
    for (auto& other : others)
        other.get();
    countPart(file, format, tablePage, pages, bound(started), total);
}

} // namespace kova::jet
