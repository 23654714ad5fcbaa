// kova-export --salvage through the real executable on damaged copies of a generated database:
// the records that still read, each one as the sound file holds it, the account on standard
// error and the exit status by what was lost; and the line that points to --salvage when the
// normal read fails on damage.

#include "damaged_files.h"
#include "export_run.h"
#include "generator.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kova::exporting::test;
using kova::test::ScratchFolder;
namespace fs = std::filesystem;

const std::string kPointer = "kova-export: the file may be damaged; --salvage reads what can still be read\n";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Salvage, WritesWhatStillReadsAndSaysWhatWasLost)
{
    const ScratchFolder folder;
    const DamagedFiles files = writeDamagedFiles(folder.path());
    const Outcome sound = run({.arguments = {"--format", "jsonl", files.sound.string(), "Bad"}});
    ASSERT_EQ(exitCode(sound), 0) << sound.err;
    const std::vector<std::string> soundLines = linesOf(sound.out);
    ASSERT_EQ(soundLines.size(), 900u);

    // On the sound file the salvage writes what the normal export writes, and says nothing was lost.
    const Outcome whole = run({.arguments = {"--salvage", "--format", "jsonl", files.sound.string(), "Bad"}});
    EXPECT_EQ(exitCode(whole), 0) << whole.err;
    EXPECT_EQ(whole.out, sound.out);
    EXPECT_EQ(run({.arguments = {"--salvage", "--format", "json", files.sound.string(), "Bad"}}).out,
              run({.arguments = {"--format", "json", files.sound.string(), "Bad"}}).out);
    EXPECT_NE(whole.err.find("kova-export: salvage: 1 table, 900 records read, 0 rows lost, 0 pages that cannot be "
                             "read: nothing lost"),
              std::string::npos)
        << whole.err;

    // A data page of Bad garbled past its header: the normal export fails and points to --salvage, which writes
    // every other record exactly, none twice, and names the page.
    const Outcome failed = run({.arguments = {"--format", "jsonl", files.badPageGarbled.string(), "Bad"}});
    EXPECT_EQ(exitCode(failed), 1);
    EXPECT_TRUE(failed.err.ends_with(kPointer)) << failed.err;
    const Outcome partly = run({.arguments = {"--salvage", "--format", "jsonl", files.badPageGarbled.string(), "Bad"}});
    EXPECT_EQ(exitCode(partly), 4) << partly.err;
    const std::vector<std::string> salvaged = linesOf(partly.out);
    EXPECT_GT(salvaged.size(), 0u);
    EXPECT_LT(salvaged.size(), 900u);
    const std::set<std::string> soundSet(soundLines.begin(), soundLines.end());
    EXPECT_EQ(std::set<std::string>(salvaged.begin(), salvaged.end()).size(), salvaged.size());
    for (const std::string& line : salvaged)
        EXPECT_TRUE(soundSet.contains(line)) << line;
    EXPECT_NE(partly.err.find("kova-export: salvage: table 'Bad': page " + std::to_string(files.badPage)),
              std::string::npos)
        << partly.err;
    EXPECT_EQ(partly.err.find(kPointer), std::string::npos);
    // The other table of the same file lost nothing.
    EXPECT_EQ(exitCode(run({.arguments = {"--salvage", files.badPageGarbled.string(), "Good"}})), 0);

    // Into a file: the same records, in CSV under its header.
    const fs::path csv = folder / "bad.csv";
    const Outcome toFile = run({.arguments = {"--salvage", "--output", csv.string(), files.badPageGarbled.string(), "Bad"}});
    EXPECT_EQ(exitCode(toFile), 4) << toFile.err;
    EXPECT_EQ(linesOf(kova::test::readFile(csv)).size(), salvaged.size() + 1);

    // The catalog lost: the table is found again by its definition page alone, named by it.
    const Outcome noCatalog = run({.arguments = {files.catalogZeroed.string(), "Bad"}});
    EXPECT_EQ(exitCode(noCatalog), 1);
    EXPECT_TRUE(noCatalog.err.ends_with(kPointer)) << noCatalog.err;
    const std::string recovered = "Recovered table " + std::to_string(files.badDefinition);
    const Outcome found = run({.arguments = {"--salvage", "--format", "jsonl", files.catalogZeroed.string(), recovered}});
    EXPECT_NE(exitCode(found), 1) << found.err;
    EXPECT_EQ(linesOf(found.out).size(), 900u) << found.err;
    EXPECT_NE(found.err.find("does not open normally"), std::string::npos) << found.err;

    // Bad's definition lost: nothing of it can be read, and no file is made.
    const fs::path none = folder / "none.csv";
    const Outcome lost = run({.arguments = {"--salvage", "--output", none.string(), files.badLost.string(), "Bad"}});
    EXPECT_EQ(exitCode(lost), 1) << lost.err;
    EXPECT_FALSE(fs::exists(none));
}

// A linked table's records are in another file, which a salvage of this one does not read: it is
// refused, never written as an empty table with nothing lost.
TEST(Salvage, RefusesALinkedTable)
{
    const ScratchFolder folder;
    const fs::path main = folder / "main.mdb";
    kova::generator::writeDatabase(
        {.tables = {{.name = "Local", .columns = {{"Id", kova::generator::ColumnKind::Long}}, .rows = 2}},
         .links = {{"Linked", "C:\\elsewhere\\other.mdb", "T"}}},
        main);
    const Outcome linked = run({.arguments = {"--salvage", main.string(), "Linked"}});
    EXPECT_EQ(exitCode(linked), 1);
    EXPECT_EQ(linked.out, "");
    EXPECT_EQ(linked.err, "kova-export: table 'Linked' is linked to another database: --salvage reads only the "
                          "tables stored in this file\n");
}

} // namespace
