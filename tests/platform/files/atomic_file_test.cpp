// AtomicFile and the registry of temporary files: a signal that ends the program while a file is
// written removes it and still ends the program; the kernel's SIGXFSZ lets the write fail with its
// reason instead; a commit that fails removes the file too.

#include "platform/files/atomic_file.h"

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

using kova::files::AtomicFile;
using kova::test::readFile;
using kova::test::ScratchFolder;
using kova::test::writeFile;

TEST(AtomicFile, EachSignalThatEndsTheProgramRemovesTheFile)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must write into this test's folder
    ScratchFolder scratch;
    writeFile(scratch / "target", "previous");
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ}) {
        EXPECT_EXIT(
            {
                AtomicFile file(scratch / "target", false);
                if (file.error() != 0 || ::write(file.fd(), "half", 4) != 4)
                    std::_Exit(1);
                std::raise(signal);
                std::_Exit(2);
            },
            ::testing::KilledBySignal(signal), "")
            << strsignal(signal);
        EXPECT_EQ(scratch.entries(), std::vector<std::string>{"target=previous"}) << strsignal(signal);
    }
}

// The limit on file size: the write that passes it fails with EFBIG, the program goes on, and
// the file is removed as after any failure.
TEST(AtomicFile, TheFileSizeLimitFailsTheWrite)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    ScratchFolder scratch;
    const auto writePastTheLimit = [&] {
        const rlimit size{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &size);
        AtomicFile file(scratch / "target", false);
        const std::string bytes(8192, 'x');
        const bool upToTheLimit = ::write(file.fd(), bytes.data(), bytes.size()) == 4096;
        return upToTheLimit && ::write(file.fd(), "x", 1) < 0 && errno == EFBIG;
    };
    EXPECT_EXIT(std::_Exit(writePastTheLimit() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(scratch.entries().empty());
}

// A target that became a folder while the file was written: commit() fails with the reason and
// removes its file.
TEST(AtomicFile, AFailedCommitLeavesNoFile)
{
    ScratchFolder scratch;
    AtomicFile file(scratch / "target", true);
    ASSERT_EQ(file.error(), 0);
    std::filesystem::create_directory(scratch / "target");
    writeFile(scratch / "target" / "inside", "kept");
    EXPECT_NE(file.commit(), 0);
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"target?"});
}

} // namespace
