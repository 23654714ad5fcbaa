// The usage counter file byte for byte.

#include "tables/usage_counter.h"

#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <clocale>

namespace kova::tables {
namespace {

// Builds the expected record: blanks first, then the total low byte first, then the path over the
// blanks. 32760 is 0x7FF8 and becomes F8 7F. The path must fit in the record after the total, as
// the copy does not check it.
std::vector<std::uint8_t> record(std::int16_t total, const std::string& path)
{
    std::vector<std::uint8_t> r(kCounterRecordSize, ' ');
    r[0] = static_cast<std::uint8_t>(total);
    r[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(total) >> 8);
    std::copy(path.begin(), path.end(), r.begin() + 2);
    return r;
}

TEST(UsageCounter, AMissingFileReadsAsZeroAndIsCreatedByTheUpdate)
{
    test::ScratchDrive drive;
    const CounterRec rec = readCounter();
    EXPECT_EQ(rec.tableTotal, 0);
    // The path of a missing file is 200 zero characters, not the blanks that a written record is
    // padded with.
    EXPECT_EQ(rec.lastDbName, std::string(200, '\0'));
    EXPECT_FALSE(std::filesystem::exists(drive.root() / "KOVA.Cnt"));

    EXPECT_EQ(updateCounter(rec, 3, "C:\\data\\a.mdb"), 3);
    EXPECT_EQ(drive.read("KOVA.Cnt"), record(3, "C:\\data\\a.mdb"));
}

TEST(UsageCounter, OnlyTheFirstRecordIsRewritten)
{
    test::ScratchDrive drive;
    std::vector<std::uint8_t> file = record(10, "C:\\old.mdb");
    // Bytes after the record, with a zero and 0xFF among them, must come through the update
    // unchanged and in place.
    const std::vector<std::uint8_t> tail = {1, 2, 3, 0, 0xFF, 'x'};
    file.insert(file.end(), tail.begin(), tail.end());
    drive.write("KOVA.Cnt", file);

    const CounterRec rec = readCounter();
    EXPECT_EQ(rec.tableTotal, 10);
    EXPECT_EQ(rec.lastDbName, "C:\\old.mdb" + std::string(190, ' '));
    EXPECT_EQ(updateCounter(rec, 5, "C:\\new.mdb"), 15);

    std::vector<std::uint8_t> want = record(15, "C:\\new.mdb");
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(drive.read("KOVA.Cnt"), want);
}

TEST(UsageCounter, ATotalBeyond32767LeavesTheStoredTotalAsItWas)
{
    test::ScratchDrive drive;
    drive.write("KOVA.Cnt", record(32760, "C:\\a.mdb"));
    // 32760 + 10 is returned as 32770 but does not fit a signed 16-bit total, so the file keeps
    // 32760 and only the path changes. The next update adds 7 and reaches 32767, the largest total
    // that is stored.
    EXPECT_EQ(updateCounter(readCounter(), 10, "C:\\b.mdb"), 32770);
    EXPECT_EQ(drive.read("KOVA.Cnt"), record(32760, "C:\\b.mdb"));
    EXPECT_EQ(updateCounter(readCounter(), 7, "C:\\c.mdb"), 32767);
    EXPECT_EQ(drive.read("KOVA.Cnt"), record(32767, "C:\\c.mdb"));
}

TEST(UsageCounter, ALongPathIsCutTo200BytesBetweenCharacters)
{
    test::ScratchDrive drive;
    const std::string longPath = "C:\\" + std::string(250, 'p');
    updateCounter(readCounter(), 1, longPath);
    EXPECT_EQ(drive.read("KOVA.Cnt"), record(1, longPath.substr(0, 200)));

    // In a UTF-8 locale a two-byte letter that would straddle byte 200 is left out whole.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer leads to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    // The 3 + 196 bytes before the letter leave room for only its first byte, so the last byte of
    // the field becomes a blank.
    const std::string accented = "C:\\" + std::string(196, 'a') + "\xC3\xA9" + "tail"; // é at bytes 199-200
    updateCounter(readCounter(), 1, accented);
    // The locale belongs to the whole process, so it is put back before the check and the tests
    // that follow.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(drive.read("KOVA.Cnt"), record(2, "C:\\" + std::string(196, 'a') + " "));
}

TEST(UsageCounter, AFileThatCannotBeWrittenIsAnErrorNamingIt)
{
    test::ScratchDrive drive;
    std::filesystem::create_directory(drive.root() / "KOVA.Cnt");
    EXPECT_THROW(readCounter(), std::exception);
    try {
        // Reading throws here, so the update gets an empty record to show that writing fails by
        // itself.
        updateCounter(CounterRec{}, 1, "C:\\a.mdb");
        ADD_FAILURE() << "written";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("KOVA.Cnt"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace kova::tables
