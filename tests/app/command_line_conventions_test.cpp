// The command lines every command-line program answers alike, through the real executables: the
// help and the version on standard output with status 0, `--` before an operand that looks like
// an option, and the usage errors (status 2) that say what is wrong, then the synopsis. One table
// of command lines a program, each with its exit status and the first line it writes.

#include "export_run.h"
#include "support/built_program.h"
#include "support/scratch.h"
#include "tables/table_list_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
namespace fs = std::filesystem;
using namespace kova::exporting::test;

// Runs the built executables as child processes and compares their exit codes and output with
// fixed expectations. The Conventions fixture gives each test a fresh scratch folder and makes it
// the current directory, so bare names on a command line resolve there. The first test walks a
// table of Program and Case rows, the second sends output to a device that refuses it, and the
// third reads the options out of each synopsis and looks them up in the same help text. Rows of
// one test share the folder, so a file written by one row is still there for the next.
enum class Stream { Out, Err };

// One command line and what it must give. The stream matters even on success: kova-convert writes
// its summary on standard error with status 0.
struct Case {
    std::vector<std::string> arguments;
    int status;
    Stream stream;         // where the first line goes
    std::string firstLine; // of that stream; the other one stays empty but for the runs of `--`
};

struct Program {
    const char* name;
    const char* path;
    std::vector<Case> cases;
};

// Cuts before the first line feed only, so a carriage return stays: "Id\r\n" gives "Id\r", which
// the kova-export row expects. Without a line feed, find gives npos and the whole text comes back;
// an empty text gives an empty line.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// Runs in a scratch folder that holds a database named `--help` (smallDatabase: table T, field
// Id, three records) and an empty batch file named `--version`, which `--` makes reachable.
class Conventions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The name is a plain operand only because it follows `--`; the same word in front of it
        // asks for the help.
        fs::copy_file(smallDatabase(), folder_ / "--help");
        kova::test::writeFile(folder_ / "--version", "");
        // Changes the directory of the whole test process, and the programs it starts have to find
        // `--help` and `--version` by these relative names.
        fs::current_path(folder_.path());
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time folder_ goes.
    void TearDown() override { fs::current_path(started_); }

private:
    // Taken when the fixture is constructed, which is before SetUp changes the directory.
    fs::path started_ = fs::current_path();
    kova::test::ScratchFolder folder_;
};

TEST_F(Conventions, HelpVersionEndOfOptionsAndUsageErrors)
{
    // A std::string, so that the rows can join it to a literal with +.
    const std::string version = KOVA_VERSION;
    // No a.mdb is put in the scratch folder, so the rows that name it show that the usage error
    // comes before a missing database is reported. The row with the field Nope has to read a real
    // table, hence its `--`. In `--frobnicate --help` the unknown option wins over the help that
    // follows it, and `--help-me` shows that a longer word is not taken for `--help`.
    const std::vector<Program> programs = {
        {"kova-list", builtProgram("kova-list"), {
            {{"--help"}, 0, Stream::Out, "usage: kova-list [--format text|json] [--password-stdin] DATABASE"},
            {{"--version"}, 0, Stream::Out, "kova-list " + version},
            {{"--", "--help"}, 0, Stream::Out, kova::tables::tableListEntry(3, "T")},
            {{"--frobnicate", "--help"}, 2, Stream::Err, "kova-list: unknown option '--frobnicate'"},
            {{"--help-me"}, 2, Stream::Err, "kova-list: unknown option '--help-me'"},
            {{"--format"}, 2, Stream::Err, "kova-list: option '--format' needs a value"},
            {{}, 2, Stream::Err, "kova-list: missing DATABASE"},
            {{"a.mdb", "T"}, 2, Stream::Err, "kova-list: missing RECNO"},
            {{"a.mdb", "T", "1", "x"}, 2, Stream::Err, "kova-list: extra operand 'x'"},
            {{"a.mdb", "T", "first"}, 2, Stream::Err, "kova-list: 'first' is not a record number"},
            {{"--format", "xml", "a.mdb"}, 2, Stream::Err, "kova-list: unknown format 'xml': text or json"},
            {{"--salvage", "a.mdb", "T", "1"}, 2, Stream::Err, "kova-list: extra operand 'T'"},
            {{"--format", "json", "--salvage", "a.mdb"}, 2, Stream::Err,
             "kova-list: --format json is for the table list of a database only"},
        }},
        {"kova-export", builtProgram("kova-export"), {
            {{"--help"}, 0, Stream::Out,
             "usage: kova-export [--format csv|jsonl|json] [--limit N] [--columns NAME,...] [--output FILE]"},
            {{"--version"}, 0, Stream::Out, "kova-export " + version},
            {{"--", "--help", "T"}, 0, Stream::Out, "Id\r"},
            {{"--frobnicate", "a.mdb", "T"}, 2, Stream::Err, "kova-export: unknown option '--frobnicate'"},
            {{"a.mdb", "T", "--limit"}, 2, Stream::Err, "kova-export: option '--limit' needs a value"},
            {{"a.mdb"}, 2, Stream::Err, "kova-export: missing TABLE"},
            {{"--format", "xml", "a.mdb", "T"}, 2, Stream::Err, "kova-export: unknown format 'xml': csv, jsonl or json"},
            {{"--limit", "-1", "a.mdb", "T"}, 2, Stream::Err, "kova-export: --limit takes a number of records, not '-1'"},
            {{"--limit", "1e3", "a.mdb", "T"}, 2, Stream::Err, "kova-export: --limit takes a number of records, not '1e3'"},
            {{"--columns", "\"Id", "a.mdb", "T"}, 2, Stream::Err,
             "kova-export: --columns '\"Id': a name in double quotes is closed by a quote and followed by a comma or the end"},
            {{"--columns", "\"Id\"x,y", "a.mdb", "T"}, 2, Stream::Err,
             "kova-export: --columns '\"Id\"x,y': a name in double quotes is closed by a quote and followed by a comma or the end"},
            {{"--columns", "Nope", "--", "--help", "T"}, 2, Stream::Err, "kova-export: table 'T' has no field 'Nope'. Its fields are:"},
        }},
        {"kova-schema", builtProgram("kova-schema"), {
            {{"--help"}, 0, Stream::Out, "usage: kova-schema [--password-stdin] DATABASE"},
            {{"--version"}, 0, Stream::Out, "kova-schema " + version},
            {{"--", "--help"}, 0, Stream::Out, "{"},
            {{"--frobnicate", "a.mdb"}, 2, Stream::Err, "kova-schema: unknown option '--frobnicate'"},
            {{}, 2, Stream::Err, "kova-schema: missing DATABASE"},
            {{"a.mdb", "b.mdb"}, 2, Stream::Err, "kova-schema: extra operand 'b.mdb'"},
        }},
        {"kova-convert", builtProgram("kova-convert"), {
            {{"--help"}, 0, Stream::Out,
             "usage: kova-convert [--to sqlite] [--password-stdin] [--tables NAME,...] [--no-verify] [--report FILE]"},
            {{"--version"}, 0, Stream::Out, "kova-convert " + version},
            {{"--", "--help", "--converted.sqlite"}, 0, Stream::Err, "T: 3 records written, 3 verified"},
            {{"--frobnicate", "a.mdb", "b.sqlite"}, 2, Stream::Err, "kova-convert: unknown option '--frobnicate'"},
            {{"a.mdb", "b.sqlite", "--to"}, 2, Stream::Err, "kova-convert: option '--to' needs a value"},
            {{"a.mdb"}, 2, Stream::Err, "kova-convert: missing TARGET"},
            {{"--to", "postgresql", "a.mdb"}, 2, Stream::Err, "kova-convert: missing CONNECTION"},
            {{"--to", "oracle", "a.mdb", "b"}, 2, Stream::Err, "kova-convert: unknown target 'oracle': sqlite or postgresql"},
            {{"--schema", "s", "a.mdb", "b.sqlite"}, 2, Stream::Err, "kova-convert: --schema is for --to postgresql only"},
            {{"--tables", "\"T", "a.mdb", "b.sqlite"}, 2, Stream::Err,
             "kova-convert: --tables '\"T': a name in double quotes is closed by a quote and followed by a comma or the end"},
            {{"--report", "b.sqlite", "a.mdb", "b.sqlite"}, 2, Stream::Err, "kova-convert: --report names the target itself"},
        }},
        {"kova-cmd", builtProgram("kova-cmd"), {
            {{"--help"}, 0, Stream::Out, "usage: kova-cmd /C FILE"},
            {{"--version"}, 0, Stream::Out, "kova-cmd " + version},
            // The words after /C are the batch file's name, never options.
            {{"/C", "--version"}, 0, Stream::Out, ""},
            {{"--", "/C", "--version"}, 0, Stream::Out, ""},
            {{"--frobnicate", "/C", "x.bat"}, 2, Stream::Err, "kova-cmd: unknown option '--frobnicate'"},
            {{"/C"}, 2, Stream::Err, "kova-cmd: missing FILE"},
            {{}, 2, Stream::Err, "kova-cmd: missing /C FILE"},
            {{"/K", "x.bat"}, 2, Stream::Err, "kova-cmd: '/K' is not /C"},
        }},
    };
    for (const Program& program : programs) {
        for (const Case& c : program.cases) {
            std::string line = program.name;
            for (const std::string& argument : c.arguments)
                line += " " + argument;
            // Names the command line in every failure reported until the end of this pass of the
            // loop; without it a failure would not tell which row it came from.
            SCOPED_TRACE(line);
            const Outcome outcome = run({.arguments = c.arguments, .program = program.path});
            // EXPECT and not ASSERT, so one wrong row does not hide the results of the rows after
            // it.
            EXPECT_EQ(exitCode(outcome), c.status) << outcome.err;
            // Both branches are strings of outcome, so this binds to one of them without a copy
            // and stays valid as long as outcome does.
            const std::string& written = c.stream == Stream::Out ? outcome.out : outcome.err;
            EXPECT_EQ(firstLine(written), c.firstLine) << written;
            // The test for empty comes first because front() on an empty vector is undefined, and
            // some rows pass no arguments. Only the first argument decides: `-- --help` and
            // `--frobnicate --help` both take this branch.
            if (c.arguments.empty() || c.arguments.front() != "--help") {
                // Rows with status 0 are not held to a silent second stream here, since a run
                // after `--` may write on both.
                if (c.status == 2) {
                    EXPECT_EQ(outcome.out, "");
                    // The leading line feed demands that the synopsis starts a line of its own
                    // below the message, and the space after the name keeps a longer program name
                    // from matching.
                    EXPECT_TRUE(outcome.err.find("\nusage: " + std::string(program.name) + " ") != std::string::npos)
                        << "no synopsis after the usage error: " << outcome.err;
                }
                continue;
            }
            // The help: the synopsis, every option with the two of every program and the exit statuses.
            EXPECT_EQ(outcome.err, "");
            // Each part starts with a line feed, so it matches only at the start of a line. Every
            // search begins at the top of the text, so the order of the parts is not checked.
            for (const char* part : {"\n  --help ", "\n  --version ", "\nExit status:\n  0  success\n",
                                     "\n  2  a wrong command line\n", "\n  4  partial: "})
                EXPECT_NE(outcome.out.find(part), std::string::npos) << part << " missing from " << outcome.out;
        }
    }
}

// What a program writes on standard output that takes nothing (a full disk) is a failure, said on
// standard error, never a success.
TEST_F(Conventions, OutputThatTakesNothingIsAFailure)
{
    // The rows reach different kinds of output: help, version, table list, JSON, a single record,
    // salvage, export and schema.
    const struct {
        const char* program;
        std::vector<std::string> arguments;
    } cases[] = {
        {builtProgram("kova-list"), {"--help"}},
        {builtProgram("kova-list"), {"--version"}},
        {builtProgram("kova-list"), {"--", "--help"}},
        {builtProgram("kova-list"), {"--format", "json", "--", "--help"}},
        {builtProgram("kova-list"), {"--", "--help", "T", "1"}},
        {builtProgram("kova-list"), {"--salvage", "--", "--help"}},
        {builtProgram("kova-export"), {"--version"}},
        {builtProgram("kova-export"), {"--format", "json", "--", "--help", "T"}},
        {builtProgram("kova-schema"), {"--", "--help"}},
        {builtProgram("kova-convert"), {"--help"}},
        {builtProgram("kova-cmd"), {"--version"}},
    };
    for (const auto& c : cases) {
        std::string line = c.program;
        for (const std::string& argument : c.arguments)
            line += " " + argument;
        SCOPED_TRACE(line);
        // On Linux every write to /dev/full fails with "no space left on device". Short output can
        // sit in a buffer until it is flushed, so a program that ignores the result of the flush
        // would still end with 0.
        const Outcome outcome = run({.arguments = c.arguments, .outputFile = "/dev/full", .program = c.program});
        // Status 1 keeps this apart from 2, which is for a wrong command line.
        EXPECT_EQ(exitCode(outcome), 1);
        EXPECT_NE(outcome.err.find("Cannot write"), std::string::npos) << outcome.err;
    }
}

// Every option a synopsis names is explained in the help.
TEST_F(Conventions, HelpExplainsEveryOptionOfTheSynopsis)
{
    for (const char* name : {"kova-list", "kova-export", "kova-schema", "kova-convert", "kova-cmd"}) {
        const char* path = builtProgram(name);
        const Outcome help = run({.arguments = {"--help"}, .program = path});
        // The synopsis ends at the first blank line; if there is none, the whole help is taken.
        const std::string synopsis = help.out.substr(0, help.out.find("\n\n"));
        // Finds only options written in square brackets; a synopsis without "[--" passes with
        // nothing checked. Starting again at `at + 1` keeps the same bracket from being found
        // twice.
        for (std::size_t at = synopsis.find("[--"); at != std::string::npos; at = synopsis.find("[--", at + 1)) {
            // The option runs from after the bracket to the next space or closing bracket. For
            // "[--format text|json]" the space is 9 characters after `at`, so 9 - 1 = 8 characters
            // are taken: "--format".
            const std::string option = synopsis.substr(at + 1, synopsis.find_first_of(" ]", at) - at - 1);
            // The space after the option keeps `--to` from being satisfied by the line that
            // explains `--tables`.
            EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << path << ": " << option;
        }
    }
}

} // namespace
