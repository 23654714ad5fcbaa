#include "platform/shell/interpreter.h"

#include "listing_columns.h"
#include "scratch_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kova::shell::Interpreter;
using kova::test::readListing;
using kova::test::ScratchDrive;

namespace {

struct Console {
    std::string out;
    std::string err;
};

Console run(const std::string& batch)
{
    std::ostringstream out;
    std::ostringstream err;
    Interpreter(out, err).run(batch);
    return {out.str(), err.str()};
}

std::vector<std::string> without(const std::vector<std::string>& all, const std::vector<std::string>& some)
{
    std::vector<std::string> rest;
    std::ranges::set_difference(all, some, std::back_inserter(rest));
    return rest;
}

TEST(Interpreter, EchoesEachLineWithThePromptUnlessQuietOrOff)
{
    ScratchDrive drive;
    const Console console = run("echo off\r\nrem a\r\n@echo on\r\nrem b\r\n\r\necho\r\nEXIT\r\nrem after EXIT\r\n");
    EXPECT_EQ(console.out, "\nC:\\>echo off\n\nC:\\>rem b\n\nC:\\>echo\nECHO is on.\n\nC:\\>EXIT\n");
    EXPECT_EQ(console.err, "");
}

TEST(Interpreter, ALineThatCannotRunPrintsOneErrorAndTheBatchGoesOn)
{
    ScratchDrive drive;
    ScratchDrive::write(drive.root() / "root.mdb");
    const Console console
        = run("@echo off\ntouch X\ngoto :eof\n\x1B]0;title\x07\necho hello\nQ:\n1:\nDIR *.mdb >C:\\list.txt\n");
    EXPECT_EQ(console.err, "'touch' is not recognized as a command.\n"
                           "'goto' is not recognized as a command.\n"
                           "'?]0;title?' is not recognized as a command.\n" // no control character reaches the terminal
                           "ECHO takes ON or OFF.\n"
                           "The system cannot find the drive specified: Q:\n"
                           "'1:' is not recognized as a command.\n");
    EXPECT_EQ(readListing(ScratchDrive::read(drive.root() / "list.txt")).paths, std::vector<std::string>{"C:\\root.mdb"});
}

TEST(Interpreter, ADriveChangeMovesThePromptAndPathsWithoutADrive)
{
    ScratchDrive drive;
    const fs::path d = drive.outside() / "D";
    ScratchDrive::write(d / "on-d.mdb");
    ScratchDrive::write(drive.root() / "on-c.mdb");
    setenv("KOVA_DRIVE_D", d.c_str(), 1);

    const Console console = run("d:\nDIR *.mdb >found.txt\nC:\nDIR *.mdb >found.txt\n");
    EXPECT_NE(console.out.find("\nD:\\>DIR *.mdb >found.txt\n"), std::string::npos) << console.out;
    EXPECT_EQ(readListing(ScratchDrive::read(d / "found.txt")).paths, std::vector<std::string>{"D:\\on-d.mdb"});
    EXPECT_EQ(readListing(ScratchDrive::read(drive.root() / "found.txt")).paths,
              std::vector<std::string>{"C:\\on-c.mdb"});
}

// Whatever the text after `>` says, the only file written is the one it names below the drive's
// folder, and a target that would lie anywhere else is refused with nothing written.
TEST(Interpreter, TheRedirectionWritesOneFileOnTheDrive)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    ScratchDrive::write(c / "root.mdb");
    ScratchDrive::write(c / "KOVA_DIR.DIR", "previous listing");
    fs::create_directory(c / "Data");
    ScratchDrive::write(drive.outside() / "target.txt", "outside");
    fs::create_symlink(drive.outside() / "target.txt", c / "link.txt");
    fs::create_directory_symlink(drive.outside(), c / "escape");

    const struct {
        std::string target;
        std::string written; // below the drive's folder; empty when the line is refused
    } cases[] = {
        {"C:\\KOVA_DIR.DIR", "KOVA_DIR.DIR"},
        {"c:\\kova_dir.dir", "KOVA_DIR.DIR"}, // the existing file, found in another case
        {"new.txt", "new.txt"},
        {"\\Data\\list.txt", "Data/list.txt"},
        {"C:\\..\\..\\up.txt", "up.txt"},     // `..` stays at the root
        {"C:\\link.txt", "link.txt"},         // the link is replaced, its target untouched
        {"/tmp/kova-cmd.txt", ""},            // not native: C:\tmp does not exist
        {"C:\\escape\\list.txt", ""},         // through a link out of the drive
        {"C:\\missing\\list.txt", ""},
        {"C:\\Data", ""},
        {"C:\\", ""},
        {"D:\\list.txt", ""},                 // an unmapped drive
        {"", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("target: \"" + row.target + '"');
        if (!row.written.empty() && fs::is_regular_file(fs::symlink_status(c / row.written)))
            ScratchDrive::write(c / row.written, "previous listing");
        const auto before = ScratchDrive::tree(drive.root());
        const auto outsideBefore = ScratchDrive::tree(drive.outside());
        const Console console = run("@DIR *.mdb >" + row.target + "\r\n");
        const auto after = ScratchDrive::tree(drive.root());
        EXPECT_EQ(ScratchDrive::tree(drive.outside()), outsideBefore);
        if (row.written.empty()) {
            EXPECT_EQ(after, before);
            EXPECT_NE(console.err, "");
            continue;
        }
        EXPECT_EQ(console.err, "");
        const auto added = without(after, before);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_TRUE(added[0].starts_with(row.written + "=")) << added[0];
        EXPECT_EQ(readListing(ScratchDrive::read(c / row.written)).paths, std::vector<std::string>{"C:\\root.mdb"});
        for (const std::string& gone : without(before, after))
            EXPECT_TRUE(gone.starts_with(row.written + "=") || gone == row.written + "@") << gone;
    }
}

// The output file is set up before DIR runs, so a DIR that fails leaves it empty rather than
// showing the previous search as this one's.
TEST(Interpreter, AFailedDirLeavesAnEmptyListing)
{
    ScratchDrive drive;
    for (const std::string line : {"DIR *.mdb /X >C:\\KOVA_DIR.DIR", "DIR Q:\\*.mdb >C:\\KOVA_DIR.DIR"}) {
        ScratchDrive::write(drive.root() / "KOVA_DIR.DIR", "previous listing");
        const Console console = run(line);
        EXPECT_EQ(ScratchDrive::read(drive.root() / "KOVA_DIR.DIR"), "") << line;
        EXPECT_NE(console.err, "") << line;
    }
}

// The listing is written under a temporary name in its own folder; a search of that folder never
// lists it, and it is gone afterwards.
TEST(Interpreter, TheListingNeverListsItsTemporaryFile)
{
    ScratchDrive drive;
    ScratchDrive::write(drive.root() / "KOVA_DIR.DIR", "previous listing");
    run("DIR C:\\* /S >C:\\KOVA_DIR.DIR");
    EXPECT_EQ(readListing(ScratchDrive::read(drive.root() / "KOVA_DIR.DIR")).paths,
              std::vector<std::string>{"C:\\KOVA_DIR.DIR"});
    EXPECT_EQ(ScratchDrive::tree(drive.root()).size(), 1u);
}

} // namespace
