// Memo and OLE values from hand-made pages, in each of their three kinds: inline in the row, in
// one long-value row, and in a chain of rows over several pages; in Jet 3 and Jet 4 data pages.

#include "crafted_pages.h"

#include "platform/jet/error.h"
#include "platform/jet/long_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kova::jet::test {
namespace {

constexpr std::uint32_t kInline = 0x80000000;
constexpr std::uint32_t kOneRow = 0x40000000;
constexpr std::uint32_t kChain = 0x00000000;

std::uint32_t pointer(std::uint32_t page, std::uint8_t slot)
{
    return page << 8 | slot;
}

// The 12-byte header in the row: length and kind, row pointer, an unused word.
ByteString header(std::uint32_t kindAndLength, std::uint32_t first = 0, std::uint32_t unused = 0)
{
    return le32(kindAndLength) + le32(first) + le32(unused);
}

// Page 1: a one-row value, the first and third links of a chain, a row that points to itself.
// Page 2: the chain's second link.
std::map<std::uint32_t, ByteString> longValuePages(const Format& format)
{
    return {
        {1, dataPage(format, {bytesOf("hello world"), le32(pointer(2, 0)) + bytesOf("first "),
                              le32(0) + bytesOf("third"), le32(pointer(1, 3)) + bytesOf("loop")})},
        {2, dataPage(format, {le32(pointer(1, 2)) + bytesOf("second ")})},
    };
}

struct LongValueCase {
    const char* name;
    ByteString header;
    std::optional<std::string> expected; // nothing: refused as damaged
};

TEST(LongValue, EachKindReadsItsBytes)
{
    const LongValueCase cases[] = {
        {"Inline", header(kInline | 6) + bytesOf("inline"), "inline"},
        {"InlineShorterThanItsRow", header(kInline | 2) + bytesOf("inline"), "in"},
        {"InlineEmpty", header(kInline | 0), ""},
        {"InlinePastItsRow", header(kInline | 7) + bytesOf("inline"), std::nullopt},
        {"OneRow", header(kOneRow | 11, pointer(1, 0)), "hello world"},
        {"OneRowItsFirstBytes", header(kOneRow | 5, pointer(1, 0)), "hello"},
        {"OneRowPastItsRow", header(kOneRow | 12, pointer(1, 0)), std::nullopt},
        {"OneRowMissingSlot", header(kOneRow | 1, pointer(1, 9)), std::nullopt},
        {"OneRowPastTheFile", header(kOneRow | 1, pointer(7, 0)), std::nullopt},
        {"Chain", header(kChain | 18, pointer(1, 1), 0x1234), "first second third"},
        {"ChainCutAtItsLength", header(kChain | 9, pointer(1, 1)), "first sec"},
        {"ChainThatEndsEarly", header(kChain | 100, pointer(1, 1)), "first second third"},
        {"ChainThatLoops", header(kChain | 100, pointer(1, 3)), std::nullopt},
        {"HeaderTooShort", le32(kInline | 0) + le32(0), std::nullopt},
    };
    for (const Format* format : {&kJet3Format, &kJet4Format}) {
        PagedFile pages(*format, longValuePages(*format));
        for (const LongValueCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (format->jet3 ? " in Jet 3" : " in Jet 4"));
            ByteBudget budget(1 << 20), database(1 << 20);
            const Bytes stored(c.header, 1);
            if (!c.expected) {
                EXPECT_THROW(readLongValue(pages.file(), *format, stored, budget, database), Error);
                continue;
            }
            const std::vector<std::uint8_t> value = readLongValue(pages.file(), *format, stored, budget, database);
            EXPECT_EQ(std::string(value.begin(), value.end()), *c.expected);
        }
    }
}

} // namespace
} // namespace kova::jet::test
