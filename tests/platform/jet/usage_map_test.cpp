// Usage maps from hand-made pages: an inline bitmap in the map row, and a reference map whose
// entries name bitmap pages, entry m covering the pages from m × (page size - 4) × 8 on. The
// files with a second entry are sparse: their holes are never read, and the pages in them are
// not listed.

#include "crafted_pages.h"

#include "platform/jet/error.h"
#include "platform/jet/usage_map.h"

#include <gtest/gtest.h>

#include <optional>

namespace kova::jet::test {
namespace {

// A bitmap page (type 0x05): bit k of byte j from +4 on stands for page first + 8j + k.
ByteString bitmapPage(const Format& format, std::initializer_list<std::uint32_t> bits)
{
    ByteString page(format.pageSize);
    page[0] = 0x05;
    page[1] = 0x01;
    for (std::uint32_t bit : bits)
        page.at(4 + bit / 8) = static_cast<std::uint8_t>(page.at(4 + bit / 8) | (1u << (bit % 8)));
    return page;
}

struct UsageMapCase {
    const char* name;
    ByteString map;                 // the map row, slot 0 of page 1
    std::uint32_t pageCount;        // of the file; past the first entry the file has holes
    std::optional<std::vector<std::uint32_t>> pages; // nothing: refused as damaged
    bool hole = false; // the pages of the second entry are in a hole, else they hold data
};

TEST(UsageMap, BothKindsListTheirPages)
{
    for (const Format* format : {&kJet3Format, &kJet4Format}) {
        const std::uint32_t perEntry = (format->pageSize - 4) * 8;
        const UsageMapCase cases[] = {
            {"Inline", ByteString{0x00} + le32(0) + ByteString{0x16, 0x00, 0x81}, 30, {{1, 2, 4, 16, 23}}},
            {"InlineFromAFirstPage", ByteString{0x00} + le32(8) + ByteString{0x03, 0x80}, 30, {{8, 9, 23}}},
            // Page 0 and the pages past the file are never listed.
            {"InlinePastTheFile", ByteString{0x00} + le32(0) + ByteString{0xFF, 0x0F, 0xFF}, 10,
             {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
            {"InlineTooShort", ByteString{0x00, 0x00, 0x00}, 30, std::nullopt},
            {"Reference", ByteString{0x01} + le32(2), 30, {{3, 10}}},
            {"ReferenceTwoEntries", ByteString{0x01} + le32(2) + le32(3), perEntry + 16,
             {{3, 10, perEntry, perEntry + 9}}},
            // Real files hold entries of 0 or negative numbers; they name no bitmap page.
            {"ReferenceJunkEntries", ByteString{0x01} + le32(0) + le32(0xFFFFFFFF), perEntry + 16, {{}}},
            {"ReferenceSecondEntryOnly", ByteString{0x01} + le32(0) + le32(3), perEntry + 16,
             {{perEntry, perEntry + 9}}},
            // Pages in a hole of a sparse file read as zeros: no table's pages.
            {"ReferenceSecondEntryInAHole", ByteString{0x01} + le32(2) + le32(3), perEntry + 16, {{3, 10}}, true},
            // Entries past the file's pages are not read.
            {"ReferenceEntryPastTheFile", ByteString{0x01} + le32(2) + le32(4), 30, {{3, 10}}},
            {"ReferenceToAnotherKindOfPage", ByteString{0x01} + le32(1), 30, std::nullopt},
            {"UnknownKind", ByteString{0x02} + le32(2), 30, std::nullopt},
        };
        for (const UsageMapCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format->jet3 ? " in Jet 3" : " in Jet 4"));
            std::map<std::uint32_t, ByteString> held{{1, dataPage(*format, {c.map})},
                                                     {2, bitmapPage(*format, {3, 10})},
                                                     {3, bitmapPage(*format, {0, 9})},
                                                     {4, bitmapPage(*format, {1})}};
            // The first 32 pages hold data, and the 16 of the second entry unless in a hole.
            for (std::uint32_t p = 5; p < std::min(c.pageCount, 32u); ++p)
                held.emplace(p, dataPage(*format, {}));
            for (std::uint32_t p = perEntry; p < c.pageCount && !c.hole; ++p)
                held.emplace(p, dataPage(*format, {}));
            PagedFile pages(*format, held, c.pageCount);
            if (!c.pages) {
                EXPECT_THROW(readUsageMap(pages.file(), *format, 1 << 8), Error);
                continue;
            }
            EXPECT_EQ(readUsageMap(pages.file(), *format, 1 << 8), *c.pages);
        }
    }
}

} // namespace
} // namespace kova::jet::test
