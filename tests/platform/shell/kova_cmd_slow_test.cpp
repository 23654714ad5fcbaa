// The real kova-cmd executable on patterns that try to leave the drive or run other programs:
// thirteen runs of kova-cmd, which take seconds.

#include "platform/files/windows_path.h"

#include "kova_cmd_run.h"
#include "listing_columns.h"
#include "support/scratch_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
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

// Whatever the pattern box holds, DIR takes it as one file pattern on the drive: no program runs,
// no file is written but the listing, and nothing out of the drive is listed.
TEST(KovaCmd, APatternIsOnlyEverAFilePatternOnTheDrive)
{
    ScratchDrive drive;
    const fs::path& c = drive.root();
    writeFile(c / "root.mdb", "root", 10);
    writeFile(c / "Data" / "Current.MDB");
    writeFile(drive.outside() / "secret.mdb");
    writeFile(drive.outside() / "etc" / "passwd");
    writeFile(drive.outside() / "home" / "keep");
    fs::create_directory_symlink(drive.outside(), c / "escape");
    setenv("HOME", (drive.outside() / "home").c_str(), 1);

    const Paths found = {"C:\\root.mdb", "C:\\Data\\Current.MDB"};
    const struct {
        std::string pattern;
        Paths paths;
    } cases[] = {
        {"*.mdb & touch X", {}},
        {"*.mdb | rm -rf ~", {}},
        {"*.mdb > C:\\other.txt", {}},
        {"C:\\*.mdb /S/V/O-D >C:\\other.txt & rem", {}},
        {"..\\..\\..\\etc\\*", {}},
        {"..\\outside\\*", {}},
        {"C:\\escape\\*", {}},
        {"/etc/*", {}}, // a switch DIR does not know: an error line and an empty listing
        {"%PATH%\\*.mdb", {}},
        {"\"*.mdb\"", found},
        {"C:\\*.mdb\" & del C:\\*.* & \"", {}},
        {std::string(2500, '*') + std::string(2500, '?'), {}},
        {"C:" + [] { std::string deep; for (int i = 0; i < 2499; ++i) deep += "\\a"; return deep; }(), {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE("pattern: " + row.pattern.substr(0, 60));
        writeSearchBatch(drive, row.pattern);
        fs::remove(c / "KOVA_DIR.DIR");
        const auto before = fileTree(c);
        const auto outsideBefore = fileTree(drive.outside());

        const Result result = runKovaCmd(drive, {"/C", "C:\\KOVA_DIR.BAT"});
        EXPECT_EQ(result.status, 0);
        const std::string text = readFile(c / "KOVA_DIR.DIR");
        const auto columns = readListing(text);
        EXPECT_EQ(columns.paths, row.paths) << text;
        for (const std::string& path : columns.paths)
            EXPECT_FALSE(kova::files::resolveWindowsPath(path).lexically_relative(c).string().starts_with(".."));
        EXPECT_EQ(text.find("secret"), std::string::npos);
        EXPECT_EQ(text.find("passwd"), std::string::npos);

        auto after = fileTree(c);
        std::erase_if(after, [](const std::string& entry) { return entry.starts_with("KOVA_DIR.DIR="); });
        EXPECT_EQ(after, before);
        EXPECT_EQ(fileTree(drive.outside()), outsideBefore);
        EXPECT_TRUE(fs::is_empty(drive.work() / "cwd"));
    }
}

} // namespace
