// The signals that end kova-export while it writes a generated file of some megabytes, and the
// limit on file size: the program ends, and no file is left behind.

#include "export_run.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace kova::exporting::test;
using namespace kova::test;
namespace fs = std::filesystem;

// Each signal comes while the export writes (its temporary file is there): the program ends by
// that signal, its temporary file is gone and the previous file is as it was.
TEST(Signals, EachSignalThatEndsTheExportRemovesItsFile)
{
    const fs::path& database = bigDatabase();
    for (const int signal : kEndingSignals) {
        const ScratchFolder folder, io;
        const fs::path target = folder.path() / "out.csv";
        std::ofstream(target) << "previous";
        const pid_t pid = start({.arguments = {"--output", target.string(), database.string(), "Big"}}, io);
        ASSERT_FALSE(endsBeforeWriting(pid, folder)) << strsignal(signal) << ": the export ended before the signal came";
        ::kill(pid, signal);
        const Outcome outcome = finish(pid, io);
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal)
            << strsignal(signal) << ": status " << outcome.status << ' ' << outcome.err;
        EXPECT_EQ(folder.names(), std::set<std::string>{"out.csv"}) << strsignal(signal);
        EXPECT_EQ(readFile(target), "previous") << strsignal(signal);
    }
}

// A file that reaches the limit on file size: the export stops with the reason and leaves no file,
// where the kernel's SIGXFSZ would have ended it without a word.
TEST(Signals, FileSizeLimitStopsTheExportWithItsReason)
{
    const ScratchFolder folder;
    const fs::path target = folder.path() / "out.csv";
    const Outcome outcome = run({.arguments = {"--output", target.string(), bigDatabase().string(), "Big"}, .fileSize = 1 << 20});
    EXPECT_EQ(exitCode(outcome), 1) << outcome.status;
    EXPECT_NE(outcome.err.find("Cannot write '" + target.string() + "': File too large"), std::string::npos) << outcome.err;
    EXPECT_TRUE(folder.names().empty());
}

} // namespace
