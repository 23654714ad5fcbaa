// kova-convert's failures through the real executable: each stops with its reason and leaves no
// file; names that SQLite would take as equal convert with a reported rename.

#include "crafted_files.h"
#include "export_run.h"
#include "generated_file.h"
#include "sqlite_file.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace kova::exporting::test;
using kova::convert::test::SqliteFile;
using kova::generator::ColumnKind;
using kova::generator::TableDescription;
using kova::generator::test::GeneratedFile;
using kova::test::ScratchFolder;
namespace fs = std::filesystem;

const fs::path kReal = fs::path(KOVA_FIXTURES) / "real";

Outcome convert(const std::vector<std::string>& arguments, rlim_t fileSize = 0)
{
    // Only the disk I/O error case below sets `fileSize`, to 16384, so that the converter fails
    // while it writes its target.
    return run({.arguments = arguments, .fileSize = fileSize, .program = KOVA_CONVERT});
}

// A generated database whose table `bad` has a data page damaged: its header (type and owner)
// kept, its record count and offsets overwritten.
fs::path damagedCopy(const fs::path& folder, const std::string& bad = "Bad")
{
    const GeneratedFile file({{TableDescription{.name = "Good", .columns = {{"Id", ColumnKind::Long}}, .rows = 5},
                                      TableDescription{.name = bad,
                                                       .columns = {{"Id", ColumnKind::Long}, {"Label", ColumnKind::Text, 40}},
                                                       .rows = 20000,
                                                       .seed = 3}}});
    const fs::path copy = folder / "damaged.mdb";
    fs::remove(copy);
    fs::copy_file(file.path(), copy);
    const auto size = fs::file_size(copy);
    std::fstream bytes(copy, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff page = static_cast<std::streamoff>(size / 4096 / 2) * 4096; // in the middle of Bad's data pages
    bytes.seekp(page + 12);
    const std::string garbage(4096 - 12, '\x7f');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    return copy;
}

TEST(Failures, EachStopsWithItsReasonAndLeavesNoFile)
{
    // The damaged database has a folder of its own, because the other folder's names are compared
    // exactly after each case.
    const ScratchFolder databases;
    const fs::path damaged = damagedCopy(databases.path());
    const std::string good = (kReal / "jet4/jackcess-testV2000.mdb").string();
    const ScratchFolder folder;
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the first conversion starts.
    std::ofstream(folder / "existing.sqlite") << "previous";
    struct Case {
        std::string database;
        fs::path target;
        const char* reason;
        rlim_t fileSize = 0;
    };
    // The third case names the source database as its own target and must be stopped like any
    // existing file. Only the last two cases give a limit explicitly.
    for (const Case& c : {Case{good, folder / "existing.sqlite", "exists already"},
                          Case{good, folder / "missing" / "out.sqlite", "No such file or directory"},
                          Case{good, good, "exists already"},
                          Case{damaged.string(), folder / "out.sqlite", "table 'Bad': The database is damaged"},
                          Case{(kReal / "jet4/jackcess-bigIndexTestV2000.mdb").string(), folder / "out.sqlite", "disk I/O error", 16384},
                          Case{good, folder / "out.sqlite", "no table", 0}}) {
        std::vector<std::string> arguments = {c.database, c.target.string()};
        // The expected reason also selects the case that needs an option; the option goes in front
        // of the two paths.
        if (std::string(c.reason) == "no table")
            arguments.insert(arguments.begin(), {"--tables", "Table1,Nope"});
        const Outcome outcome = convert(arguments, c.fileSize);
        EXPECT_EQ(exitCode(outcome), 1) << c.target << ' ' << outcome.err;
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        // The whole set of names is compared, so a partial target or a side file left behind fails
        // too. The folder serves all cases, which means that a leftover also fails those after it.
        EXPECT_EQ(folder.names(), (std::set<std::string>{"existing.sqlite"})) << c.reason;
    }
    // Being listed is not enough: the content shows that the refused conversion did not write into
    // the file.
    EXPECT_EQ(kova::test::readFile(folder / "existing.sqlite"), "previous");
}

TEST(Failures, CommandLine)
{
    // Wrong usage ends with 2, unlike the 1 of a conversion that fails.
    EXPECT_EQ(exitCode(convert({"only-one"})), 2);
    EXPECT_EQ(exitCode(convert({"--to", "oracle", "a.mdb", "out.sqlite"})), 2);
    // The two paths are spelled differently but mean the same file, so comparing them as plain
    // text would not find the clash.
    const Outcome sameFile = convert({"--report", "out.sqlite", "a.mdb", "./out.sqlite"});
    EXPECT_EQ(exitCode(sameFile), 2);
    EXPECT_NE(sameFile.err.find("--report names the target itself"), std::string::npos) << sameFile.err;
}

// A table named like the side table of saved queries but for case, and one named like SQLite's
// own tables, are renamed and the renames reported; "select" is a keyword, quoted and kept.
TEST(Names, CollisionsRenamedKeywordsKept)
{
    // The row counts 2, 3 and 4 differ, so the counts read back below tell which source table
    // ended up under which name.
    const GeneratedFile database({{TableDescription{.name = "Access_Queries", .columns = {{"Id", ColumnKind::Long}}, .rows = 2},
                                   TableDescription{.name = "sqlite_master", .columns = {{"Id", ColumnKind::Long}}, .rows = 3},
                                   TableDescription{.name = "select", .columns = {{"from", ColumnKind::Text}}, .rows = 4}}});
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    const Outcome outcome = convert({database.path().string(), target.string()});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    EXPECT_NE(outcome.err.find("renamed table 'Access_Queries' to 'Access_Queries_2'"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("renamed table 'sqlite_master' to '_sqlite_master'"), std::string::npos) << outcome.err;
    const SqliteFile file(target);
    // In this query sqlite_master is SQLite's own catalog. SQLite reserves names that begin with
    // `sqlite_`, so the converted table cannot keep its name.
    EXPECT_EQ(file.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              (std::vector<std::string>{"Access_Queries_2", "select", "_sqlite_master", "access_queries", "access_properties"}));
    EXPECT_EQ(file.rows("SELECT count(*) FROM \"Access_Queries_2\""), std::vector<std::string>{"2"});
    EXPECT_EQ(file.rows("SELECT count(*) FROM \"_sqlite_master\""), std::vector<std::string>{"3"});
    EXPECT_EQ(file.rows("SELECT count(\"from\") FROM \"select\""), std::vector<std::string>{"4"});
}

// Tables of one name (a crafted catalog) or of names that differ only in case each convert their
// own records, under names kept apart.
TEST(Names, TablesNamedAlikeEachConvertTheirOwnRecords)
{
    struct Case {
        const char* second;
        const char* renamed;
    };
    const ScratchFolder folder;
    for (const Case& c : {Case{"DATA", "DATA_2"}, Case{"data", "data_2"}}) {
        const fs::path database = folder / (std::string(c.renamed) + ".mdb");
        kova::crafted::writeCaseTwins(database, c.second);
        const fs::path target = folder / (std::string(c.renamed) + ".sqlite");
        const Outcome outcome = convert({database.string(), target.string()});
        ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
        const SqliteFile file(target);
        EXPECT_EQ(file.rows("SELECT group_concat(Id) FROM data"), std::vector<std::string>{"1,2"}) << c.second;
        EXPECT_EQ(file.rows("SELECT group_concat(Id) FROM " + std::string(c.renamed)), std::vector<std::string>{"101,102,103,104,105"})
            << c.second;
    }
}

// Zero characters: a table and a field whose names hold one are renamed with `_` for it and the
// renames reported, escaped as kova-list escapes names; a text value that holds one is kept as
// it is; the failure of a damaged table of such a name names it whole, escaped.
TEST(Names, ZeroCharactersRenamedValuesKept)
{
    const std::string nul("cut\0here", 8);
    const GeneratedFile database({{TableDescription{.name = std::string("e\0f", 3),
                                                    .columns = {{"Id", ColumnKind::Long, 50, true},
                                                                {std::string("a\0b", 3), ColumnKind::Memo, 50, false, {}, {nul}}},
                                                    .rows = 3}}});
    const ScratchFolder folder;
    const fs::path target = folder / "out.sqlite";
    const Outcome outcome = convert({database.path().string(), target.string()});
    ASSERT_EQ(exitCode(outcome), 0) << outcome.err;
    for (const char* line : {"e_f: 3 records written, 3 verified\n",
                             "renamed table 'e\\x00f' to 'e_f': names in the target cannot hold a zero character\n",
                             "renamed field of table e_f 'a\\x00b' to 'a_b': names in the target cannot hold a zero character\n"})
        EXPECT_NE(outcome.err.find(line), std::string::npos) << line << outcome.err;
    const SqliteFile file(target);
    EXPECT_EQ(file.rows("SELECT Id, length(CAST(a_b AS BLOB)), hex(a_b) FROM e_f ORDER BY Id"),
              (std::vector<std::string>{"1|8|6375740068657265", "2|8|6375740068657265", "3|8|6375740068657265"}));

    const Outcome failed = convert({damagedCopy(folder.path(), std::string("B\0ad", 4)).string(), (folder / "damaged.sqlite").string()});
    EXPECT_EQ(exitCode(failed), 1);
    EXPECT_NE(failed.err.find("kova-convert: table 'B\\x00ad': The database is damaged"), std::string::npos) << failed.err;
}

} // namespace
