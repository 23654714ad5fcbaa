#include "platform/shell/interpreter.h"

#include "listing_columns.h"
#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kova::shell::Interpreter;
using kova::test::readListing;
using kova::test::fileTree;
using kova::test::readFile;
using kova::test::ScratchDrive;
using kova::test::writeFile;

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
    writeFile(drive.root() / "root.mdb");
    const Console console
        = run("@echo off\ntouch X\ngoto :eof\n\x1B]0;title\x07\necho hello\nQ:\n1:\nDIR *.mdb >C:\\KOVA_DIR.DIR\n");
    EXPECT_EQ(console.err, "'touch' is not recognized as a command.\n"
                           "'goto' is not recognized as a command.\n"
                           "'?]0;title?' is not recognized as a command.\n" // no control character reaches the terminal
                           "ECHO takes ON or OFF.\n"
                           "The system cannot find the drive specified: Q:\n"
                           "'1:' is not recognized as a command.\n");
    EXPECT_EQ(readListing(readFile(drive.root() / "KOVA_DIR.DIR")).paths, std::vector<std::string>{"C:\\root.mdb"});
}

TEST(Interpreter, ADriveChangeMovesThePromptAndPathsWithoutADrive)
{
    ScratchDrive drive;
    const fs::path d = drive.outside() / "D";
    writeFile(d / "on-d.mdb");
    writeFile(drive.root() / "on-c.mdb");
    setenv("KOVA_DRIVE_D", d.c_str(), 1);

    const Console console = run("d:\nDIR *.mdb >C:\\KOVA_DIR.DIR\nDIR *.mdb >KOVA_DIR.DIR\n");
    EXPECT_NE(console.out.find("\nD:\\>DIR *.mdb >C:\\KOVA_DIR.DIR\n"), std::string::npos) << console.out;
    EXPECT_EQ(readListing(readFile(drive.root() / "KOVA_DIR.DIR")).paths, std::vector<std::string>{"D:\\on-d.mdb"});
    // On drive D, KOVA_DIR.DIR is D:\KOVA_DIR.DIR, which is not the listing file.
    EXPECT_EQ(console.err, "Access is denied: D:\\KOVA_DIR.DIR is not C:\\KOVA_DIR.DIR, the one file a batch may write.\n");
    EXPECT_EQ(fileTree(d), std::vector<std::string>{"on-d.mdb=x"});
}

// Whatever the text after `>` says, the only file ever written is C:\KOVA_DIR.DIR: a line that
// names any other file is refused with nothing written, wherever that file would lie.
TEST(Interpreter, TheRedirectionWritesOnlyTheListingFile)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    writeFile(c / "root.mdb");
    writeFile(c / "kova_dir.dir", "previous listing");
    writeFile(c / ".bashrc", "the user's shell start-up");
    fs::create_directory(c / "Data");
    writeFile(drive.outside() / "target.txt", "outside");
    fs::create_symlink(drive.outside() / "target.txt", c / "link.txt");
    fs::create_directory_symlink(drive.outside(), c / "escape");
    setenv("KOVA_DRIVE_D", drive.outside().c_str(), 1);

    const struct {
        std::string target;
        bool written; // the listing file; otherwise the line is refused
    } cases[] = {
        {"C:\\KOVA_DIR.DIR", true},         // the existing file, found in another case
        {"c:\\kova_dir.dir", true},
        {"KOVA_DIR.DIR", true},              // on the current drive, C
        {"\\Data\\..\\KOVA_DIR.DIR", true},
        {"C:\\..\\..\\KOVA_DIR.DIR", true}, // `..` stays at the root
        {"C:\\.bashrc", false},
        {"new.txt", false},
        {"\\Data\\list.txt", false},
        {"C:\\Data\\KOVA_DIR.DIR", false},
        {"C:\\KOVA_DIR.DIR.txt", false},
        {"C:\\link.txt", false},
        {"/tmp/kova-cmd.txt", false},
        {"C:\\escape\\KOVA_DIR.DIR", false}, // through a link out of the drive
        {"D:\\KOVA_DIR.DIR", false},         // another drive
        {"Q:\\KOVA_DIR.DIR", false},         // an unmapped drive
        {"C:\\Data", false},
        {"C:\\", false},
        {"", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("target: \"" + row.target + '"');
        writeFile(c / "kova_dir.dir", "previous listing");
        const auto before = fileTree(drive.root());
        const auto outsideBefore = fileTree(drive.outside());
        const Console console = run("@DIR *.mdb >" + row.target + "\r\n");
        const auto after = fileTree(drive.root());
        EXPECT_EQ(fileTree(drive.outside()), outsideBefore);
        if (!row.written) {
            EXPECT_EQ(after, before);
            EXPECT_NE(console.err, "");
            continue;
        }
        EXPECT_EQ(console.err, "");
        EXPECT_EQ(without(after, before).size(), 1u);
        EXPECT_EQ(without(before, after), std::vector<std::string>{"kova_dir.dir=previous listing"});
        EXPECT_EQ(readListing(readFile(c / "kova_dir.dir")).paths, std::vector<std::string>{"C:\\root.mdb"});
    }
}

// A symbolic link, a FIFO or a folder in the listing file's place is refused, never written
// through, replaced or waited on.
TEST(Interpreter, TheListingFileIsARegularFile)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    writeFile(c / "root.mdb");
    writeFile(drive.outside() / ".bashrc", "the user's shell start-up");
    const struct {
        std::function<void(const fs::path&)> make;
        std::string kind;
    } cases[] = {
        {[&](const fs::path& at) { fs::create_symlink(drive.outside() / ".bashrc", at); }, "a symbolic link"},
        {[&](const fs::path& at) { fs::create_symlink(drive.outside() / "missing", at); }, "a symbolic link"},
        {[](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, "a FIFO"},
        {[](const fs::path& at) { fs::create_directory(at); }, "a folder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.kind);
        row.make(c / "KOVA_DIR.DIR");
        const auto before = fileTree(drive.root());
        const Console console = run("@DIR *.mdb /S >C:\\KOVA_DIR.DIR\r\n");
        EXPECT_EQ(console.err, "Access is denied: C:\\KOVA_DIR.DIR is " + row.kind + ", not a regular file.\n");
        EXPECT_EQ(fileTree(drive.root()), before);
        EXPECT_EQ(fileTree(drive.outside()), std::vector<std::string>{".bashrc=the user's shell start-up"});
        fs::remove(c / "KOVA_DIR.DIR");
    }
}

// The output file is set up before DIR runs, so a DIR that fails leaves it empty rather than
// showing the previous search as this one's.
TEST(Interpreter, AFailedDirLeavesAnEmptyListing)
{
    ScratchDrive drive;
    for (const std::string line : {"DIR *.mdb /X >C:\\KOVA_DIR.DIR", "DIR Q:\\*.mdb >C:\\KOVA_DIR.DIR"}) {
        writeFile(drive.root() / "KOVA_DIR.DIR", "previous listing");
        const Console console = run(line);
        EXPECT_EQ(readFile(drive.root() / "KOVA_DIR.DIR"), "") << line;
        EXPECT_NE(console.err, "") << line;
    }
}

// The listing is written under a temporary name in its own folder; a search of that folder never
// lists it, and it is gone afterwards.
TEST(Interpreter, TheListingNeverListsItsTemporaryFile)
{
    ScratchDrive drive;
    writeFile(drive.root() / "KOVA_DIR.DIR", "previous listing");
    run("DIR C:\\* /S >C:\\KOVA_DIR.DIR");
    EXPECT_EQ(readListing(readFile(drive.root() / "KOVA_DIR.DIR")).paths,
              std::vector<std::string>{"C:\\KOVA_DIR.DIR"});
    EXPECT_EQ(fileTree(drive.root()).size(), 1u);
}

} // namespace
