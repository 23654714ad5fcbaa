// The search batch byte for byte.

#include "finder/search_batch.h"

#include "support/scratch_drive.h"

#include <gtest/gtest.h>

namespace kova::finder {
namespace {

TEST(SearchBatch, HoldsFiveLinesWithThePatternAsItStands)
{
    const struct {
        const char* pattern;
        const char* line4;
    } cases[] = {
        {"C:\\*.mdb", "DIR C:\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR"},
        {"", "DIR  /S/V/O-D >C:\\KOVA_DIR.DIR"},
        {"C:\\My Data\\*.mdb", "DIR C:\\My Data\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR"},
        {" *.accdb ", "DIR  *.accdb  /S/V/O-D >C:\\KOVA_DIR.DIR"},
    };
    for (const auto& c : cases) {
        test::ScratchDrive drive;
        writeSearchBatch(c.pattern);
        const auto bytes = drive.read("KOVA_DIR.BAT");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  std::string("@echo on\r\nrem KOVA_DIR.BAT\r\nC:\r\n") + c.line4 + "\r\nEXIT\r\n")
            << c.pattern;
    }
}

TEST(SearchBatch, ABatchThatCannotBeWrittenIsAnErrorNamingIt)
{
    test::ScratchDrive drive;
    std::filesystem::create_directory(drive.root() / "KOVA_DIR.BAT");
    try {
        writeSearchBatch("*.mdb");
        ADD_FAILURE() << "written";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("KOVA_DIR.BAT"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "KOVA_DIR.BAT.new"));
}

} // namespace
} // namespace kova::finder
