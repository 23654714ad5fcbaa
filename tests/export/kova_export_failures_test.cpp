// kova-export's refusals, through the real executable: a target that takes no file, a table that
// is not there, a complex field whose flat table is missing, and wrong command lines.

#include "export_run.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kova::exporting::test;
using namespace kova::test;
namespace fs = std::filesystem;

// Each test runs the program as a child process through run() and judges it by exit status,
// standard error and what is left on disk. Status 1 marks an export that could not be done, 2 a
// command line that was wrong. Tests that could alter a database work on a copy in a scratch
// folder, so the fixtures stay as they are.
const std::string kFixtures = KOVA_FIXTURES;

TEST(Failures, TargetThatTakesNoFileGivesAClearError)
{
    // The database has a folder of its own, apart from the targets, so that a stray file left
    // beside either one shows up in names().
    const ScratchFolder databaseFolder;
    const std::string database = (databaseFolder.path() / "currency.accdb").string();
    fs::copy_file(kFixtures + "/real/ace/mdbreader-V2016-currency.accdb", database);
    const std::string original = readFile(database);
    const ScratchFolder folder;
    std::ofstream(folder.path() / "file") << "x";
    struct Case {
        fs::path target;
        const char* reason;
    };
    // In order: a parent folder that does not exist, a regular file used as a folder, a folder as
    // the target, and the source database itself.
    for (const Case& c : {Case{folder.path() / "missing" / "out.csv", "No such file or directory"},
                          Case{folder.path() / "file" / "out.csv", "Not a directory"},
                          Case{folder.path(), "folder"}, Case{database, "the database being exported"}}) {
        const Outcome outcome = run({.arguments = {"--output", c.target.string(), database, "Table"}});
        EXPECT_EQ(exitCode(outcome), 1) << c.target;
        EXPECT_NE(outcome.err.find("Cannot write '" + c.target.string() + "'"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        EXPECT_EQ(folder.names(), (std::set<std::string>{"file"}));
        EXPECT_EQ(databaseFolder.names(), (std::set<std::string>{"currency.accdb"}));
    }
    EXPECT_EQ(readFile(database), original);
    // A full disk under standard output.
    const Outcome full = run({.arguments = {database, "Table"}, .outputFile = "/dev/full"});
    EXPECT_EQ(exitCode(full), 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

TEST(Failures, UnknownTableListsTheTablesThatExist)
{
    // The name carries a raw ESC sequence that would clear a terminal; the message must show it as
    // the four visible characters \x1b followed by [2J.
    const Outcome outcome = run({.arguments = {kFixtures + "/real/jet4/jackcess-testV2000.mdb", "Nope\x1b[2J"}});
    EXPECT_EQ(exitCode(outcome), 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "kova-export: the database has no table 'Nope\\x1b[2J'. Its tables are:\n  Table1\n  Table2\n  Table3\n  Table4\n")
        << outcome.err;
}

// The field's content cannot be read: the export fails, and says which field and why.
TEST(Failures, ComplexFieldWithoutItsFlatTableNamesTheField)
{
    const ScratchFolder folder;
    const fs::path database = folder.path() / "complex.accdb";
    fs::copy_file(kFixtures + "/real/ace/jackcess-complexDataTestV2007.accdb", database);
    // The length 16 is explicit because the bytes hold NULs, at which a plain literal would end
    // after one character.
    std::string bytes = readFile(database);
    // The row of MSysComplexColumns for "attach-data": ComplexTypeObjectID 39, FlatTableID 46,
    // ConceptualTableID 109, ComplexID 4, as four Longs; the flat table's Id becomes 9999.
    const std::string row("\x27\0\0\0\x2e\0\0\0\x6d\0\0\0\x04\0\0\0", 16);
    const std::size_t at = bytes.find(row);
    ASSERT_NE(at, std::string::npos);
    // A second match would leave it open which row gets patched, so the test stops here.
    ASSERT_EQ(bytes.find(row, at + 1), std::string::npos);
    // Offset 4 skips the first Long. 9999 is 0x270F, stored low byte first as 0F 27 00 00; four
    // bytes replace four, so nothing after them moves.
    bytes.replace(at + 4, 4, std::string("\x0f\x27\0\0", 4));
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program runs.
    std::ofstream(database, std::ios::binary | std::ios::trunc) << bytes;
    for (const char* format : {"csv", "jsonl"}) {
        const Outcome outcome = run({.arguments = {"--format", format, database.string(), "Table1"}});
        EXPECT_EQ(exitCode(outcome), 1) << format;
        EXPECT_NE(outcome.err.find("field 'attach-data'"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("its flat table (Id 9999) is missing"), std::string::npos) << outcome.err;
    }
}

TEST(Failures, WrongCommandLinesShowTheUsage)
{
    // The first element spells out its type because the bare braces after it have none to deduce.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"db.mdb"}, {"--format", "xml", "db.mdb", "T"}, {"--output"}, {"--nope", "db.mdb", "T"}}) {
        const Outcome outcome = run({.arguments = arguments});
        EXPECT_EQ(exitCode(outcome), 2);
        // The leading line break requires the usage to follow another line, the reason, rather
        // than open the output.
        EXPECT_NE(outcome.err.find("\nusage: kova-export"), std::string::npos) << outcome.err;
    }
}

} // namespace
