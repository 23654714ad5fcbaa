// The real kova-cmd executable on the search batch as the program writes it.

#include "platform/files/windows_path.h"
#include "support/built_program.h"

#include "kova_cmd_run.h"
#include "listing_columns.h"
#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kova::test::builtProgram;
using kova::test::readListing;
using kova::test::Result;
using kova::test::runKovaCmd;
using kova::test::fileTree;
using kova::test::readFile;
using kova::test::ScratchDrive;
using kova::test::writeFile;
using kova::test::writeSearchBatch;
using Paths = std::vector<std::string>;

namespace {

TEST(KovaCmd, RunsTheSearchBatch)
{
    ScratchDrive drive;
    writeFile(drive.root() / "root.mdb", "root", 10);
    writeFile(drive.root() / "Data" / "Current.MDB");
    writeSearchBatch(drive, "C:\\*.mdb");

    const Result result = runKovaCmd(drive, {"/C", "C:\\KOVA_DIR.BAT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\nC:\\>rem KOVA_DIR.BAT\n"
                          "\nC:\\>C:\n"
                          "\nC:\\>DIR C:\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR\n"
                          "\nC:\\>EXIT\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(readListing(readFile(drive.root() / "KOVA_DIR.DIR")).paths,
              (Paths{"C:\\root.mdb", "C:\\Data\\Current.MDB"}));
}

TEST(KovaCmd, ExitStatusForAMissingBatchAndAWrongCommandLine)
{
    ScratchDrive drive;
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"/C", "C:\\missing.bat"}, 1},
        {{"/c", (drive.work() / "missing.bat").string()}, 1},
        {{"/C", "Q:\\KOVA_DIR.BAT"}, 1}, // an unmapped drive
        {{"/C"}, 2},
        {{"/K", "C:\\KOVA_DIR.BAT"}, 2},
    };
    for (const auto& c : cases) {
        const Result result = runKovaCmd(drive, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.back();
        EXPECT_NE(result.err, "") << c.arguments.back();
    }
}

// The batch file is read as the program's own files are: a FIFO, a link or a folder in its place
// is refused at once with the reason.
TEST(KovaCmd, TheBatchFileIsARegularFile)
{
    ScratchDrive drive;
    const fs::path batch = drive.root() / "KOVA_DIR.BAT";
    writeFile(drive.outside() / "batch.bat", "DIR *.mdb >C:\\KOVA_DIR.DIR\r\n");
    const struct {
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {[&] { ASSERT_EQ(mkfifo(batch.c_str(), 0666), 0); }, "it is a FIFO, not a regular file"},
        {[&] { fs::create_symlink(drive.outside() / "batch.bat", batch); }, "it is a symbolic link, not a regular file"},
        {[&] { fs::create_directory(batch); }, "it is a folder, not a regular file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.reason);
        row.make();
        const Result result = runKovaCmd(drive, {"/C", "C:\\KOVA_DIR.BAT"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "kova-cmd: Cannot read '" + batch.string() + "': " + row.reason + ".\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(drive.root() / "KOVA_DIR.DIR")));
        fs::remove(batch);
    }
}

// A line added to the batch (a pasted pattern that held a line break) cannot make kova-cmd write
// any file but the listing: drive C is the home folder, and ~/.bashrc stays as it was.
TEST(KovaCmd, ALineAddedToTheBatchWritesNoOtherFile)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    writeFile(c / "root.mdb");
    writeFile(c / ".bashrc", "the user's shell start-up");
    writeSearchBatch(drive, "*.mdb\r\nDIR C:\\* /S >C:\\.bashrc\r\nDIR C:\\* /S >C:\\.profile\r\nrem");

    const Result result = runKovaCmd(drive, {"/C", "C:\\KOVA_DIR.BAT"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Access is denied: C:\\.bashrc is not C:\\KOVA_DIR.DIR, the one file a batch may write.\n"
                          "Access is denied: C:\\.profile is not C:\\KOVA_DIR.DIR, the one file a batch may write.\n");
    EXPECT_EQ(readFile(c / ".bashrc"), "the user's shell start-up");
    auto tree = fileTree(c);
    std::erase_if(tree, [](const std::string& entry) { return entry.starts_with("KOVA_DIR."); });
    EXPECT_EQ(tree, (Paths{".bashrc=the user's shell start-up", "root.mdb=x"}));
}

// A folder that cannot be read is passed over and the search goes on. Permissions do not stop
// root, so as root kova-cmd runs as user nobody.
TEST(KovaCmd, AFolderThatCannotBeReadIsPassedOver)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    writeFile(c / "A" / "seen.mdb");
    writeFile(c / "Locked" / "hidden.mdb");
    writeFile(c / "Z" / "seen.mdb");
    writeSearchBatch(drive, "C:\\*.mdb");
    fs::permissions(c / "Locked", fs::perms::none);
    const bool asNobody = geteuid() == 0;
    if (asNobody) {
        fs::permissions(c.parent_path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(c, fs::perms::all);
    }

    const Result result = runKovaCmd(drive, {"/C", "C:\\KOVA_DIR.BAT"}, asNobody);
    if (asNobody && result.status == 127)
        GTEST_SKIP() << "user nobody cannot start " << builtProgram("kova-cmd");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readListing(readFile(c / "KOVA_DIR.DIR")).paths, (Paths{"C:\\A\\seen.mdb", "C:\\Z\\seen.mdb"}));
}

} // namespace
