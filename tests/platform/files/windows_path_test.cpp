/*
 * Checks how Windows paths turn into native ones against a real folder tree, so that letter case
 * is matched with entries on disk. The fixture maps drives through environment variables, which
 * belong to the whole process: it saves them, points drive C at a fresh folder and puts them back
 * afterwards. The tests then change those variables or the locale and compare the resolved path
 * with one built from that folder. Trimming of trailing blanks is checked apart, on plain strings
 * without the fixture.
 */
#include "platform/files/windows_path.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using kova::files::driveFolder;
using kova::files::PathError;
using kova::files::resolveWindowsPath;
using kova::files::trimTrailingBlanks;

namespace {

void setVariable(const char* name, const std::optional<std::string>& value)
{
    // No value unsets the variable, while an empty string sets it to empty; restoring needs both
    // states kept apart.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// A fresh folder tree standing for drive C, with the drive variables saved and restored around
// each test:
//   Data/Sales.MDB
//   Data/Mixed/Inner.txt
//   Twin/, TWIN/       (two entries equal but for case)
//   Kova.Cnt
class WindowsPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before anything is changed or asserted, so `saved` holds one entry per name, in the
        // order by which TearDown pairs them.
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        // mkdtemp writes the final name over the X's, hence a string that can be modified.
        std::string pattern = (fs::temp_directory_path() / "kova-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "Data" / "Mixed");
        fs::create_directory(root / "Twin");
        fs::create_directory(root / "TWIN");
        for (const fs::path& file : {root / "Data" / "Sales.MDB", root / "Data" / "Mixed" / "Inner.txt",
                                     root / "Kova.Cnt"})
            std::ofstream(file) << "x";
        setVariable("KOVA_DRIVE_C", root.string());
        // Mappings from the caller's environment must not reach the tests: drive Q has to be
        // unmapped for the error case.
        unsetenv("KOVA_DRIVE_D");
        unsetenv("KOVA_DRIVE_Q");
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < saved.size(); ++i)
            setVariable(variables[i], saved[i]);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code error;
        fs::remove_all(root, error);
    }

    static constexpr const char* variables[] = {"HOME", "KOVA_DRIVE_C", "KOVA_DRIVE_D", "KOVA_DRIVE_Q"};
    std::vector<std::optional<std::string>> saved;
    fs::path root;
};

TEST_F(WindowsPathTest, ResolvesBelowDriveC)
{
    struct Case {
        const char* input;
        fs::path expected; // relative to the drive's folder
    };
    // A name without a match stays as typed, as does what follows it: `new` is missing, so
    // `sales.mdb` below it keeps its case. `twin` fits both Twin and TWIN and stays `twin`,
    // whereas `Twin` is matched exactly. A `..` at the drive's root stays there. Trailing blanks
    // count as part of the name, so `sales.mdb  ` does not find Sales.MDB.
    const std::vector<Case> cases = {
        {"C:\\Data\\Sales.MDB", "Data/Sales.MDB"},
        {"C:/Data/Sales.MDB", "Data/Sales.MDB"},
        {"c:\\data/SALES.mdb", "Data/Sales.MDB"},
        {"C:\\\\Data//.\\/Sales.MDB", "Data/Sales.MDB"},
        {"C:data\\Sales.MDB", "Data/Sales.MDB"},
        {"\\Data\\Sales.MDB", "Data/Sales.MDB"},
        {"C:\\DATA\\mixed\\INNER.TXT", "Data/Mixed/Inner.txt"},
        {"C:\\Data\\Mixed\\..\\..\\kova.cnt", "Kova.Cnt"},
        {"C:\\..\\..\\Data\\..\\..\\kova.cnt", "Kova.Cnt"},
        {"C:\\data\\new\\sales.mdb", "Data/new/sales.mdb"},
        {"C:\\data\\sales.mdb\\inner.txt", "Data/Sales.MDB/inner.txt"},
        {"C:\\twin\\x", "twin/x"},
        {"C:\\Twin\\x", "Twin/x"},
        {"C:\\data\\sales.mdb  ", "Data/sales.mdb  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(resolveWindowsPath(c.input), root / c.expected);
    }
    for (const char* driveRoot : {"C:", "c:\\", "C:/..", "\\"}) {
        SCOPED_TRACE(driveRoot);
        EXPECT_EQ(resolveWindowsPath(driveRoot), root);
    }
}

TEST_F(WindowsPathTest, DriveCFallsBackToHome)
{
    setVariable("HOME", root.string());
    // Unset and empty both count as no mapping.
    for (const std::optional<std::string>& driveC : {std::optional<std::string>(), std::optional<std::string>("")}) {
        setVariable("KOVA_DRIVE_C", driveC);
        EXPECT_EQ(driveFolder('c'), root);
        EXPECT_EQ(resolveWindowsPath("C:\\kova.cnt"), root / "Kova.Cnt");
    }
    // HOME still names `root`, so finding Sales.MDB directly under the drive shows that the
    // variable wins.
    setVariable("KOVA_DRIVE_C", (root / "Data").string());
    EXPECT_EQ(resolveWindowsPath("C:\\sales.mdb"), root / "Data" / "Sales.MDB");

    unsetenv("KOVA_DRIVE_C");
    unsetenv("HOME");
    EXPECT_EQ(driveFolder('C'), std::nullopt);
    EXPECT_THROW(resolveWindowsPath("\\Kova.Cnt"), PathError);
}

TEST_F(WindowsPathTest, OtherDrivesNeedTheirVariable)
{
    setVariable("KOVA_DRIVE_D", (root / "Data").string());
    EXPECT_EQ(driveFolder('d'), root / "Data");
    EXPECT_EQ(resolveWindowsPath("d:\\mixed\\inner.txt"), root / "Data" / "Mixed" / "Inner.txt");
    EXPECT_EQ(driveFolder('Q'), std::nullopt);
    EXPECT_EQ(driveFolder('1'), std::nullopt);

    try {
        resolveWindowsPath("q:\\Data\\Sales.mdb");
        FAIL() << "an unmapped drive must throw";
    } catch (const PathError& error) {
        // The path appears as typed, with its small `q`, but the drive and variable are named with
        // a capital.
        const std::string message = error.what();
        EXPECT_NE(message.find("q:\\Data\\Sales.mdb"), std::string::npos) << message;
        EXPECT_NE(message.find("drive Q:"), std::string::npos) << message;
        EXPECT_NE(message.find("KOVA_DRIVE_Q"), std::string::npos) << message;
    }
}

TEST_F(WindowsPathTest, PathsWithoutDriveAreNative)
{
    // A native path keeps its case, separators and dots even where a Windows path would change.
    const std::string native = (root / "data" / ".." / "Data" / "sales.mdb").string() + "  ";
    EXPECT_EQ(resolveWindowsPath(native), fs::path(native));

    // Backslashes become separators, yet `Data/..` is not folded away: path equality compares
    // element by element.
    EXPECT_EQ(resolveWindowsPath("sub\\Data\\..\\file.mdb"),
              fs::current_path() / "sub/Data/../file.mdb");
}

TEST_F(WindowsPathTest, MatchesNonAsciiNamesByLocale)
{
    fs::create_directory(root / "Données");
    // Copied into a string, since later setlocale calls may overwrite the returned buffer.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // In the "C" locale bytes above 0x7F compare as they are, and the ASCII letters around them
    // still fold.
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(resolveWindowsPath("C:\\DONNéES"), root / "Données");
    // In UTF-8, É and é differ in their second byte (0x89 and 0xA9), so nothing matches and the
    // typed name is returned.
    EXPECT_EQ(resolveWindowsPath("C:\\DONNÉES"), root / "DONNÉES");

    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(resolveWindowsPath("C:\\DONNÉES\\a.mdb"), root / "Données" / "a.mdb");
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(TrimTrailingBlanks, RemovesOnlySpacesAtTheEnd)
{
    // A tab is no blank here and stops the trimming: `a.mdb \t ` loses only its last space.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\a.mdb   ", "C:\\a.mdb"},
        {"  a b.mdb ", "  a b.mdb"},
        {"a.mdb\t", "a.mdb\t"},
        {"a.mdb \t ", "a.mdb \t"},
        {"   ", ""},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(trimTrailingBlanks(input), expected) << '"' << input << '"';
}

} // namespace
