// The program's own files (the usage counter's records, the search batch and the listing, read
// and written whole) are regular files: a symbolic link, a FIFO, a device or a folder in a file's
// place is refused with the reason, never waited on, never written through.

#include "platform/files/record_file.h"
#include "platform/files/text_file.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kova::files;
using kova::test::readFile;
using kova::test::ScratchFolder;
using kova::test::writeFile;

namespace {


const std::vector<std::uint8_t> kRecord(202, 'R');

// Each way the program touches its own files, on the file at a path.
const struct Operation {
    const char* name;
    std::function<void(const fs::path&)> run;
} kOperations[] = {
    {"readRecord", [](const fs::path& file) { readRecord(file, kRecord.size(), 1); }},
    {"writeRecord", [](const fs::path& file) { writeRecord(file, 1, kRecord); }},
    {"readWholeFile", [](const fs::path& file) { readWholeFile(file); }},
    {"writeWholeFile", [](const fs::path& file) { writeWholeFile(file, "@echo on\r\n"); }},
};

// Runs `operation` on `file` in a child process that an alarm ends after 30 seconds, so that an
// open() that waits on a FIFO fails the test rather than hanging the suite. The child prints the
// FileError's message and exits with 0, or exits with 1 when no FileError came.
void expectRefused(const Operation& operation, const fs::path& file, const std::string& reason)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            alarm(30);
            try {
                operation.run(file);
            } catch (const FileError& error) {
                std::cerr << error.what();
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "^Cannot (read|write) '" + file.string() + "': " + reason + "\\.$")
        << operation.name;
}

TEST(OwnFile, AnythingButARegularFileIsRefusedWithItsReason)
{
    ScratchFolder scratch;
    ScratchFolder outside;
    writeFile(outside / "target", "the user's file");
    fs::create_symlink(outside / "target", scratch / "link");
    fs::create_symlink(outside / "missing", scratch / "dangling");
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0666), 0);
    fs::create_directory(scratch / "folder");

    const struct {
        fs::path file;
        std::string reason;
    } cases[] = {
        {scratch / "link", "it is a symbolic link, not a regular file"},
        {scratch / "dangling", "it is a symbolic link, not a regular file"},
        {scratch / "fifo", "it is a (FIFO|FIFO or a device), not a regular file"},
        {scratch / "folder", "it is a folder, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
    };
    for (const Operation& operation : kOperations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(operation.name) + " on " + c.file.string());
            const auto before = scratch.entries();
            expectRefused(operation, c.file, c.reason);
            EXPECT_EQ(scratch.entries(), before);
            EXPECT_EQ(outside.entries(), std::vector<std::string>{"target=the user's file"});
        }
    }
}

TEST(OwnFile, ARegularFileIsReadAndWritten)
{
    ScratchFolder scratch;
    const fs::path counter = scratch / "KOVA.Cnt";
    EXPECT_EQ(readRecord(counter, 4, 1), std::vector<std::uint8_t>(4, 0)); // missing: zeros
    writeRecord(counter, 2, {1, 2});
    writeRecord(counter, 1, {3, 4});
    EXPECT_EQ(readRecord(counter, 2, 2), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(readFile(counter), std::string("\x03\x04\x01\x02", 4));

    const fs::path batch = scratch / "KOVA_DIR.BAT";
    EXPECT_THROW(readWholeFile(batch), FileError);
    writeWholeFile(batch, "first");
    writeWholeFile(batch, "second");
    EXPECT_EQ(readWholeFile(batch), "second");
    EXPECT_EQ(scratch.entries(), (std::vector<std::string>{"KOVA.Cnt=" + readFile(counter), "KOVA_DIR.BAT=second"}));
}

} // namespace
