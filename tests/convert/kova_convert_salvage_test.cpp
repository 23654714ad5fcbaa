// kova-convert --salvage through the real executable on damaged copies of a generated database:
// the records that still read, each one as the conversion of the sound file holds it, verified
// against what the salvage read; the account by table in the JSON report and on standard error;
// the exit status by what was lost; the line that points to --salvage when the normal read fails.

#include "damaged_files.h"
#include "export_run.h"
#include "sqlite_file.h"
#include "support/built_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::convert::test::SqliteFile;
using kova::test::ScratchFolder;
namespace fs = std::filesystem;

const std::string kPointer = "kova-convert: the file may be damaged; --salvage reads what can still be read\n";

Outcome convert(const std::vector<std::string>& arguments)
{
    return run({.arguments = arguments, .program = builtProgram("kova-convert")});
}

// The account of table `name` in a JSON report.
nlohmann::json accountOf(const fs::path& report, const std::string& name)
{
    const nlohmann::json document = nlohmann::json::parse(kova::test::readFile(report));
    for (const nlohmann::json& table : document["tables"])
        if (table["name"] == name)
            return table["salvage"];
    return nullptr;
}

TEST(Salvage, ConvertsWhatStillReadsVerifiedAndAccounted)
{
    const ScratchFolder folder;
    const DamagedFiles files = writeDamagedFiles(folder.path());
    const fs::path sound = folder / "sound.sqlite";
    ASSERT_EQ(exitCode(convert({files.sound.string(), sound.string()})), 0);
    const std::vector<std::string> soundRows = SqliteFile(sound).rows("SELECT * FROM \"Bad\"");
    ASSERT_EQ(soundRows.size(), 900u);

    // The sound file: nothing lost, the same records.
    const fs::path whole = folder / "whole.sqlite";
    const fs::path wholeReport = folder / "whole.json";
    const Outcome wholeRun = convert({"--salvage", "--report", wholeReport.string(), files.sound.string(), whole.string()});
    EXPECT_EQ(exitCode(wholeRun), 0) << wholeRun.err;
    EXPECT_EQ(SqliteFile(whole).rows("SELECT * FROM \"Bad\""), soundRows);
    EXPECT_EQ(accountOf(wholeReport, "Bad")["read"], 900);
    EXPECT_EQ(accountOf(wholeReport, "Bad")["damaged"], false);
    EXPECT_NE(wholeRun.err.find("kova-convert: salvage: 2 tables, 905 records read, 0 rows lost, 0 pages that cannot "
                                "be read: nothing lost"),
              std::string::npos)
        << wholeRun.err;

    // A data page of Bad garbled: the normal conversion fails and points to --salvage; the salvage
    // converts every other record of Bad exactly, verifies them, and accounts for the page.
    const Outcome failed = convert({files.badPageGarbled.string(), (folder / "failed.sqlite").string()});
    EXPECT_EQ(exitCode(failed), 1);
    EXPECT_TRUE(failed.err.ends_with(kPointer)) << failed.err;
    EXPECT_FALSE(fs::exists(folder / "failed.sqlite"));
    const fs::path partly = folder / "partly.sqlite";
    const fs::path report = folder / "partly.json";
    const Outcome partlyRun = convert({"--salvage", "--report", report.string(), files.badPageGarbled.string(), partly.string()});
    EXPECT_EQ(exitCode(partlyRun), 4) << partlyRun.err;
    const std::vector<std::string> salvaged = SqliteFile(partly).rows("SELECT * FROM \"Bad\"");
    EXPECT_GT(salvaged.size(), 0u);
    EXPECT_LT(salvaged.size(), 900u);
    const std::set<std::string> soundSet(soundRows.begin(), soundRows.end());
    for (const std::string& row : salvaged)
        EXPECT_TRUE(soundSet.contains(row)) << row;
    EXPECT_EQ(SqliteFile(partly).rows("SELECT count(*) FROM \"Good\""), std::vector<std::string>{"5"});
    const nlohmann::json account = accountOf(report, "Bad");
    EXPECT_EQ(account["read"], salvaged.size());
    EXPECT_EQ(account["damaged"], true);
    EXPECT_NE(account["account"].get<std::string>().find("page " + std::to_string(files.badPage)), std::string::npos)
        << account;
    EXPECT_EQ(nlohmann::json::parse(kova::test::readFile(report))["salvage"], true);
    EXPECT_NE(partlyRun.err.find("Bad: " + std::to_string(salvaged.size()) + " records written, "
                                 + std::to_string(salvaged.size()) + " verified"),
              std::string::npos)
        << partlyRun.err;
    EXPECT_NE(partlyRun.err.find("kova-convert: salvage: table 'Bad': "), std::string::npos) << partlyRun.err;

    // Bad's definition lost: Bad is left out and said so, Good converts, and the loss counts.
    const fs::path noBad = folder / "no-bad.sqlite";
    const Outcome lost = convert({"--salvage", files.badLost.string(), noBad.string()});
    EXPECT_EQ(exitCode(lost), 4) << lost.err;
    EXPECT_NE(lost.err.find("not kept: table Bad: its definition cannot be read"), std::string::npos) << lost.err;
    EXPECT_NE(lost.err.find("kova-convert: salvage: table 'Bad': its definition cannot be read"), std::string::npos)
        << lost.err;
    EXPECT_EQ(SqliteFile(noBad).rows("SELECT count(*) FROM \"Good\""), std::vector<std::string>{"5"});

    // Nothing at all to read of the one table asked for.
    const Outcome nothing = convert({"--salvage", "--tables", "Bad", files.badLost.string(), (folder / "none.sqlite").string()});
    EXPECT_EQ(exitCode(nothing), 1) << nothing.err;
}

} // namespace
