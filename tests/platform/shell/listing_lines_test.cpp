#include "platform/shell/listing_lines.h"

#include "listing_columns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace kova::shell;
using kova::test::characters;

namespace {

TEST(ListingLines, ShortNamesAreUpperCaseEightDotThree)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Current.MDB", "CURRENT.MDB"},
        {"KOVA_DIR.DIR", "KOVA_DIR.DIR"},
        {"x", "X"},
        {"Archiv 2019.mdb", "ARCHIV~1.MDB"},   // a blank does not fit
        {"Databases.mdb", "DATABA~1.MDB"},     // nine characters do not fit
        {"Long name.accdb", "LONGNA~1.ACC"},
        {"a.b.mdb", "AB~1.MDB"},               // nor does a second dot
        {"Ärger.mdb", "_RGER~1.MDB"},          // one `_` for a character outside ASCII
        {".mdb", "~1.MDB"},
        {"name+plus.mdb", "NAME_P~1.MDB"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(shortName(name), expected) << name;
}

// Whatever the name holds, its first character stands at character 81 and the 80 before it are
// ASCII: the same count of characters in any character set.
TEST(ListingLines, FileLineHasTheLongNameFromCharacter81)
{
    const std::timespec noon{1710504000, 0}; // 2024-03-15 12:00 UTC
    const std::string names[] = {"Current.MDB", "Ärger über Öl.mdb", "x", std::string(300, 'n') + ".mdb"};
    for (const std::string& name : names) {
        const std::string line = fileLine({name, 1234567, noon, false});
        ASSERT_TRUE(line.ends_with("\r\n")) << name;
        const std::string body = line.substr(0, line.size() - 2);
        EXPECT_EQ(body.substr(80), name);
        EXPECT_EQ(characters(body), 80 + characters(name)) << name;
        for (const char c : body.substr(0, 80))
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << name;
        EXPECT_NE(body.find("  1,234,567  " + shortName(name)), std::string::npos) << body;
        EXPECT_NE(body.find("2024-03-1"), std::string::npos) << body; // the local date, near noon UTC
    }
    EXPECT_NE(fileLine({"link.mdb", 42, noon, true}).find("<SYMLINK>  LINK.MDB"), std::string::npos);
}

TEST(ListingLines, OtherLinesStayShorterThanAFileLine)
{
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const std::string summary = summaryLine(kMost, kMost);
    EXPECT_LT(characters(summary), 82u) << summary;
}

} // namespace
