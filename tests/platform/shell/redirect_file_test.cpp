#include "platform/shell/redirect_file.h"

#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

using namespace kova::shell;
using kova::test::fileTree;
using kova::test::readFile;
using kova::test::ScratchDrive;
using kova::test::writeFile;

namespace {

// The console window closed or Ctrl+C while DIR writes: the previous listing stays as it was and
// no temporary file is left behind.
TEST(RedirectFile, ASignalThatEndsTheProgramLeavesThePreviousFile)
{
    GTEST_FLAG_SET(death_test_style, "fast"); // the child must write into this test's drive
    ScratchDrive drive;
    writeFile(drive.root() / "KOVA_DIR.DIR", "previous listing");
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                RedirectFile file(onDrive("C:\\KOVA_DIR.DIR", 'C'));
                file.write("half a listing");
                std::raise(signal);
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(fileTree(drive.root()), std::vector<std::string>{"KOVA_DIR.DIR=previous listing"});
    }
}

} // namespace
