// kova-export's line of progress: shown on a terminal (a pseudo-terminal here) during an export
// of a generated file of some megabytes that lasts over a second, erased before the program ends;
// left out with --quiet, when standard error is not a terminal, and when the records themselves
// go to the terminal. The records and the messages are the same byte for byte in every case.

#include "export_run.h"
#include "support/built_program.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

using kova::test::builtProgram;
using namespace kova::exporting::test;
using kova::test::readFile;
using kova::test::ScratchFolder;

TEST(Progress, ShownOnATerminalOnlyAndErasedAtTheEnd)
{
    const ScratchFolder folder;
    const std::string database = bigDatabase().string();

    const Outcome piped = run({.arguments = {"--output", (folder / "piped.csv").string(), database, "Big"}});
    ASSERT_EQ(exitCode(piped), 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    const std::string records = readFile(folder / "piped.csv");

    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string total; // of the records the line counts
        bool shown;
    };
    const Case cases[] = {
        {"terminal", {}, "300 000", true},
        {"terminal, --limit", {"--limit", "200000"}, "200 000", true},
        {"terminal, --quiet", {"--quiet"}, "", false},
    };
    int target = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (folder / ("terminal" + std::to_string(++target) + ".csv")).string();
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--output", file, database, "Big"});
        const auto started = std::chrono::steady_clock::now();
        const TerminalRun terminal = onTerminal(builtProgram("kova-export"), arguments, &folder);
        const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
        EXPECT_EQ(withoutProgress(terminal.err), "");
        if (c.total == "300 000") {
            EXPECT_EQ(readFile(file), records);
        }
        if (!c.shown) {
            EXPECT_EQ(terminal.err, "");
            continue;
        }
        ASSERT_GT(lasted.count(), 1.2) << "the export was too short to show a line of progress";
        const std::regex line("\rexporting: [0-9 ]+ of " + c.total + " records \\([0-9]+%\\)(, [0-9 ]+ records/s)?\x1b\\[K");
        EXPECT_TRUE(std::regex_search(terminal.err, line)) << terminal.err;
        EXPECT_TRUE(terminal.err.ends_with("\r\x1b[K")) << "the line is not erased: " << terminal.err;
    }

    // The records on the terminal too: no line of progress among them.
    const TerminalRun together = onTerminal(builtProgram("kova-export"), {"--limit", "200000", database, "Big"}, nullptr);
    ASSERT_EQ(together.exitCode, 0);
    EXPECT_EQ(together.err.find("\x1b[K"), std::string::npos) << "a line of progress among the records";
    EXPECT_TRUE(together.err.starts_with("Id,Label,Notes\r\n")) << together.err.substr(0, 100);
}

} // namespace
