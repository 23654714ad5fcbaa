// Pages as the page file gives them, whether read one by one, in runs or from the cache: each
// holds its own bytes, at the end of the file too, and a page still in use keeps its bytes while
// later pages are read.

#include "jet_test_support.h"

#include "platform/jet/page_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace kova::jet::test {
namespace {

constexpr std::uint32_t kPageSize = 4096;
constexpr std::uint32_t kPages = 300; // several runs; the file ends inside one

std::uint8_t expectedByte(std::uint32_t page, std::uint32_t offset)
{
    return static_cast<std::uint8_t>((page * 131 + offset) % 251);
}

// kPages numbered pages and a partial page after them, which is no page.
std::vector<std::uint8_t> numberedPages()
{
    std::vector<std::uint8_t> bytes(std::size_t{kPages} * kPageSize + 100);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = expectedByte(static_cast<std::uint32_t>(i / kPageSize), static_cast<std::uint32_t>(i % kPageSize));
    return bytes;
}

void expectPage(const Page& page, std::uint32_t number)
{
    ASSERT_EQ(page.number(), number);
    const Bytes bytes = page.bytes();
    ASSERT_EQ(bytes.size(), kPageSize);
    for (std::uint32_t offset = 0; offset < kPageSize; ++offset)
        if (bytes.data()[offset] != expectedByte(number, offset))
            FAIL() << "page " << number << " differs at byte " << offset;
}

class PageFileTest : public ::testing::Test {
protected:
    PageFileTest() : scratch_(numberedPages()), file_(scratch_.path()) { file_.setPageSize(kPageSize); }

    ScratchFile scratch_;
    PageFile file_;
};

TEST_F(PageFileTest, AscendingWalkKeepsThePagesStillInUse)
{
    ASSERT_EQ(file_.pageCount(), kPages);
    std::vector<Page> held;
    for (std::uint32_t n = 1; n < kPages; ++n) {
        Page page = file_.page(n);
        expectPage(page, n);
        if (n % 10 == 0)
            held.push_back(page);
    }
    for (const Page& page : held)
        expectPage(page, page.number());
}

TEST_F(PageFileTest, WalksWithGapsBackwardsAndRepeatedGiveTheSameBytes)
{
    std::vector<std::uint32_t> order;
    for (std::uint32_t n = 1; n < kPages; n += 3)
        order.push_back(n);
    for (std::uint32_t n = kPages - 1; n >= 7; n -= 7)
        order.push_back(n);
    for (std::uint32_t n : {5u, 6u, 5u, 7u, 40u, 6u, 41u, kPages - 1, kPages - 2, kPages - 1})
        order.push_back(n);
    for (std::uint32_t n : order)
        expectPage(file_.page(n), n);
}

TEST_F(PageFileTest, NoPageAtOrPastThePartialPageAtTheEnd)
{
    expectPage(file_.page(kPages - 1), kPages - 1);
    EXPECT_THROW(file_.page(kPages), Error);
    EXPECT_THROW(file_.page(kPages + 1000), Error);
}

} // namespace
} // namespace kova::jet::test
