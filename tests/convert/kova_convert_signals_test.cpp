// A signal that ends kova-convert while it writes a generated file of some megabytes: the program
// ends by it and leaves no file.

#include "export_run.h"
#include "support/built_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::test::ScratchFolder;

TEST(Signals, SigintAndSigtermLeaveNoFile)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const ScratchFolder folder, io;
        const pid_t pid = start({.arguments = {bigDatabase().string(), (folder / "out.sqlite").string()}, .program = builtProgram("kova-convert")}, io);
        ASSERT_FALSE(endsBeforeWriting(pid, folder)) << strsignal(signal) << ": the conversion ended before the signal came";
        ::kill(pid, signal);
        const Outcome outcome = finish(pid, io);
        EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signal)
            << strsignal(signal) << ": status " << outcome.status << ' ' << outcome.err;
        EXPECT_TRUE(folder.names().empty()) << strsignal(signal);
    }
}

} // namespace
