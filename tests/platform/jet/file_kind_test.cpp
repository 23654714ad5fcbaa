// What the engine opens as a database: a regular file, named directly or through a link such as
// /proc/self/fd/N or /dev/fd/N; a FIFO, a device or a folder is refused at once with the reason,
// never waited on.

#include "jet_test_support.h"

#include "platform/jet/error.h"
#include "platform/jet/page_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace kova::jet::test {
namespace {

// Opens `path` in a child process that an alarm ends after 30 seconds, so that an open() that
// waits on a FIFO fails the test rather than hanging the suite; the child prints the refusal.
void expectRefused(const std::string& path, const std::string& kind)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            alarm(30);
            try {
                PageFile file(path);
            } catch (const Error& error) {
                std::cerr << error.what();
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "^Cannot open '" + path + "': it is " + kind + ", not a regular file\\.$")
        << path;
}

TEST(DatabaseFile, AnythingButARegularFileIsRefusedAtOnce)
{
    const ScratchFile scratch({});
    const std::filesystem::path folder = scratch.path().parent_path();
    const std::string fifo = (folder / "fifo.mdb").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    expectRefused(fifo, "a FIFO");
    expectRefused("/dev/fd/" + std::to_string(pipeEnds[0]), "a FIFO");
    expectRefused(folder.string(), "a folder");
    expectRefused("/dev/null", "a device");
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// The fuzz target hands the engine a memfd as /proc/self/fd/N; /dev/fd/N names an open file too.
TEST(DatabaseFile, AnOpenRegularFileIsReadThroughItsLink)
{
    const std::vector<std::uint8_t> bytes = readFile(fixture("jet4/jackcess-testV2000.mdb"));
    const std::uint64_t records = readEverything(fixture("jet4/jackcess-testV2000.mdb"));
    ASSERT_GT(records, 0u);

    const int memory = memfd_create("kova-test", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    ASSERT_EQ(write(memory, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const ScratchFile copy(bytes);
    const int opened = open(copy.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);

    EXPECT_EQ(readEverything("/proc/self/fd/" + std::to_string(memory)), records);
    EXPECT_EQ(readEverything("/dev/fd/" + std::to_string(opened)), records);
    close(memory);
    close(opened);
}

} // namespace
} // namespace kova::jet::test
