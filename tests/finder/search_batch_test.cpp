// The search batch byte for byte.

#include "finder/search_batch.h"

#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <iterator>
#include <stdexcept>

namespace kova::finder {
namespace {

// Checks the text of the search batch and the errors that keep it from being written. Each case
// sets up a ScratchDrive before it calls writeSearchBatch(), then reads the drive back, so both
// the bytes and what a failure leaves behind are seen. searchBatchText() gives the text alone,
// without a file.
TEST(SearchBatch, HoldsFiveLinesWithThePatternAsItStands)
{
    // The pattern is neither trimmed nor quoted: an empty one leaves two blanks after DIR, and "
    // *.accdb " keeps its blanks on both sides.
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

TEST(SearchBatch, APatternWithAControlCharacterIsRefusedAndNothingIsWritten)
{
    // Positions count characters from 1, not bytes: "C:\*.mdb" has 8, so the CR after it is number
    // 9, and the two-byte é counts once, which makes the C1 character number 5.
    const struct {
        const char* pattern;
        const char* where;
    } cases[] = {
        {"C:\\*.mdb\r\nDIR C:\\Downloads\\* /S >C:\\.bashrc", "at character 9;"},
        {"C:\\*.mdb\nEXIT", "at character 9;"},
        {"\tC:\\*.mdb", "at character 1;"},
        {"C:\\\x1b]0;title\x07*.mdb", "at character 4;"},
        {"C:\\*.mdb\x7f", "at character 9;"},
        {"C:\\\xc3\xa9\xc2\x85*.mdb", "at character 5;"}, // é, then the C1 next-line character
    };
    for (const auto& c : cases) {
        test::ScratchDrive drive;
        const std::vector<std::uint8_t> earlier = {'o', 'l', 'd'};
        drive.write("KOVA_DIR.BAT", earlier);
        try {
            writeSearchBatch(c.pattern);
            ADD_FAILURE() << "written: " << c.pattern;
        } catch (const PatternError& e) {
            EXPECT_NE(std::string(e.what()).find("control character"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
        EXPECT_EQ(drive.read("KOVA_DIR.BAT"), earlier) << c.pattern;
        // The earlier batch is the one entry left, so the refusal leaves no temporary file either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.root()), {}), 1) << c.pattern;
    }
    // Letters beyond ASCII are no control characters. The batch holds them in the locale's character
    // set, so they stand as they are in a UTF-8 locale, whatever locale the tests were started in.
    const std::string started = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_NE(searchBatchText("C:\\D\xc3\xa9j\xc3\xa0\\*.mdb").find("D\xc3\xa9j\xc3\xa0"), std::string::npos);
    // Restored from a copy, because a later setlocale() call may overwrite the string an earlier
    // one returned.
    std::setlocale(LC_ALL, started.c_str());
}

TEST(SearchBatch, ABatchThatCannotBeWrittenIsAnErrorNamingIt)
{
    test::ScratchDrive drive;
    // A directory holds the batch's name, so no file can take its place.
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
