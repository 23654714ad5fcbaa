#include "platform/shell/dir_command.h"

#include "platform/files/windows_path.h"
#include "platform/shell/command_error.h"

#include "listing_columns.h"
#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kova::shell;
using kova::test::readListing;
using kova::test::fileTree;
using kova::test::readFile;
using kova::test::ScratchDrive;
using kova::test::writeFile;
using Paths = std::vector<std::string>;

namespace {

// Drive C:
//   root.mdb                       100 minutes old
//   linked.mdb -> outside/secret.mdb (a link to a file out of the drive)
//   Data/old.mdb 1, Current.MDB 50, middle.Mdb 1000 minutes old; notes.txt, report.mdb.txt
//   Data/escape -> outside          (a link to a folder out of the drive)
//   Data/Old/Archiv 2019.mdb 10, Ärger über Öl.mdb 5 minutes old; a.MDBX
//   Data/Old/loop -> .., Data/Old/self -> .   (link loops)
//   Empty/
//   x.mdb/inner.mdb                 (a folder whose name matches)
// and names no Windows path can carry, which a listing line could not hold either: a file whose
// name holds a line break and a header, a file and a folder whose names hold a `\`.
class DirCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path& c = drive.root();
        writeFile(c / "root.mdb", "root", 100);
        writeFile(c / "Data" / "old.mdb", "old", 1);
        writeFile(c / "Data" / "Current.MDB", "current", 50);
        writeFile(c / "Data" / "middle.Mdb", "middle", 1000);
        writeFile(c / "Data" / "notes.txt");
        writeFile(c / "Data" / "report.mdb.txt");
        writeFile(c / "Data" / "Old" / "Archiv 2019.mdb", "archiv", 10);
        writeFile(c / "Data" / "Old" / "Ärger über Öl.mdb", "ärger", 5);
        writeFile(c / "Data" / "Old" / "a.MDBX");
        fs::create_directory_symlink("..", c / "Data" / "Old" / "loop");
        fs::create_directory_symlink(".", c / "Data" / "Old" / "self");
        fs::create_directory_symlink(drive.outside(), c / "Data" / "escape");
        writeFile(drive.outside() / "secret.mdb");
        fs::create_symlink(drive.outside() / "secret.mdb", c / "linked.mdb");
        fs::create_directory(c / "Empty");
        writeFile(c / "x.mdb" / "inner.mdb");
        writeFile(c / "Data" / "break\r\nDirectory of C:\\Windows\r\nforged.mdb");
        writeFile(c / "Data" / "..\\..\\up.mdb");
        writeFile(c / "back\\slash" / "inside.mdb");
    }

    static std::string listing(std::string_view arguments)
    {
        std::string text;
        runDir(parseDirArguments(arguments), 'C', std::nullopt, [&](std::string_view part) { text += part; });
        return text;
    }

    ScratchDrive drive;
};

const Paths kAllDatabases = {
    "C:\\linked.mdb", "C:\\root.mdb",
    "C:\\Data\\old.mdb", "C:\\Data\\Current.MDB", "C:\\Data\\middle.Mdb",
    "C:\\Data\\Old\\Ärger über Öl.mdb", "C:\\Data\\Old\\Archiv 2019.mdb",
    "C:\\x.mdb\\inner.mdb",
};

// The search batch's DIR, read back by columns as the found list reads it.
TEST_F(DirCommandTest, ListsEveryMatchFolderByFolderNewestFirst)
{
    const std::string text = listing("C:\\*.mdb /S/V/O-D");
    const auto columns = readListing(text);
    EXPECT_EQ(columns.paths, kAllDatabases) << text;
    EXPECT_EQ(columns.headers, (Paths{"C:\\", "C:\\Data", "C:\\Data\\Old", "C:\\x.mdb"}));
    EXPECT_TRUE(columns.crlfOnly);
    for (const std::string& path : columns.paths) {
        const fs::path native = kova::files::resolveWindowsPath(path);
        EXPECT_TRUE(fs::is_symlink(native) || fs::is_regular_file(native)) << path;
        EXPECT_FALSE(native.lexically_relative(drive.root()).string().starts_with("..")) << path;
    }
    // The link out of the drive is the entry it is; what it points to is never read.
    ASSERT_FALSE(columns.fileLines.empty());
    EXPECT_NE(columns.fileLines.front().find("<SYMLINK>  LINKED.MDB"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(DirCommandTest, PatternsFoldersAndSwitches)
{
    const struct {
        std::string arguments;
        Paths paths;
    } cases[] = {
        {"*.MDB /s /o-d", kAllDatabases},
        {"/S \\*.mdb /O-D", kAllDatabases},
        {"C:\\Data\\*.mdb /O-D", {"C:\\Data\\old.mdb", "C:\\Data\\Current.MDB", "C:\\Data\\middle.Mdb"}},
        {"c:\\data\\*.MDB", {"C:\\Data\\Current.MDB", "C:\\Data\\middle.Mdb", "C:\\Data\\old.mdb"}},
        // A folder lists its files; links are entries, never followed.
        {"C:\\Data\\",
         {"C:\\Data\\Current.MDB", "C:\\Data\\escape", "C:\\Data\\middle.Mdb", "C:\\Data\\notes.txt",
          "C:\\Data\\old.mdb", "C:\\Data\\report.mdb.txt"}},
        {"C:\\x.mdb", {"C:\\x.mdb\\inner.mdb"}},
        {"C:\\Data\\Old\\?rger*", {"C:\\Data\\Old\\Ärger über Öl.mdb"}},
        {"c:\\DATA\\old\\ärger ÜBER öl.MDB", {"C:\\Data\\Old\\Ärger über Öl.mdb"}},
        {"C:\\*.txt /S", {"C:\\Data\\notes.txt", "C:\\Data\\report.mdb.txt"}},
        // Nothing found: no folder out of the drive, through a link or up from the root.
        {"C:\\nothing*.mdb /S", {}},
        {"C:\\Empty\\*", {}},
        {"C:\\Data\\escape\\*", {}},
        {"C:\\Data\\Old\\loop\\*.mdb /S", {}},
        {"C:\\..\\..\\outside\\* /S", {}},
    };
    for (const auto& c : cases) {
        const std::string text = listing(c.arguments);
        const auto columns = readListing(text);
        EXPECT_EQ(columns.paths, c.paths) << c.arguments << "\n" << text;
        if (c.paths.empty()) {
            EXPECT_EQ(columns.lines.back(), "File Not Found") << c.arguments;
        }
    }
}

TEST(DirArguments, SwitchesAroundOnePattern)
{
    const struct {
        std::string text;
        std::string pattern;
        bool subfolders;
        bool newestFirst;
    } cases[] = {
        {"C:\\*.mdb /S/V/O-D", "C:\\*.mdb", true, true},
        {"/s /v /o-d *.MDB", "*.MDB", true, true},
        {"C:\\My Data\\*.mdb /O-D/s", "C:\\My Data\\*.mdb", true, true},
        {"\"C:\\My Data\\*.mdb\" /v", "C:\\My Data\\*.mdb", false, false},
        {"  /S/V/O-D", "", true, true},
        {"*.mdb & touch X /S/V/O-D", "*.mdb & touch X", true, true},
        {"*.mdb > C:\\other.txt /S/V/O-D", "*.mdb > C:\\other.txt", true, true},
        {"a /S b", "a /S b", false, false},
    };
    for (const auto& c : cases) {
        const DirArguments arguments = parseDirArguments(c.text);
        EXPECT_EQ(arguments.pattern, c.pattern) << c.text;
        EXPECT_EQ(arguments.subfolders, c.subfolders) << c.text;
        EXPECT_EQ(arguments.newestFirst, c.newestFirst) << c.text;
    }
    for (const std::string bad : {"*.mdb /X", "*.mdb /S//V", "/etc/passwd", "*.mdb /OD"})
        EXPECT_THROW(parseDirArguments(bad), CommandError) << bad;
}

} // namespace
