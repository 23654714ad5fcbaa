// kova-convert's line of progress: shown on a terminal (a pseudo-terminal here) during a
// conversion of a generated file of some megabytes that lasts over a second, erased before the
// report; left out with --quiet and whenever standard error is not a terminal. The report itself
// is the same byte for byte in every case.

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
using kova::test::ScratchFolder;

TEST(Progress, ShownOnATerminalOnlyAndErasedBeforeTheReport)
{
    const ScratchFolder folder;
    const std::string database = bigDatabase().string();

    const Outcome piped = run({.arguments = {database, (folder / "piped.sqlite").string()}, .program = builtProgram("kova-convert")});
    ASSERT_EQ(exitCode(piped), 0) << piped.err;
    EXPECT_EQ(piped.err.find_first_of("\r\x1b"), std::string::npos) << "a line of progress into a file: " << piped.err;
    ASSERT_NE(piped.err.find("verified"), std::string::npos) << piped.err;

    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool shown;
    };
    const Case cases[] = {
        {"terminal", {}, true},
        {"terminal, --quiet", {"--quiet"}, false},
    };
    int target = 0;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(database);
        arguments.push_back((folder / ("terminal" + std::to_string(++target) + ".sqlite")).string());
        const auto started = std::chrono::steady_clock::now();
        const TerminalRun terminal = onTerminal(builtProgram("kova-convert"), arguments, &folder);
        const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(terminal.exitCode, 0) << c.name << ": " << terminal.err;
        EXPECT_EQ(withoutProgress(terminal.err), piped.err) << c.name;
        if (!c.shown) {
            EXPECT_EQ(terminal.err.find_first_of("\r\x1b"), std::string::npos) << c.name << ": " << terminal.err;
            continue;
        }
        ASSERT_GT(lasted.count(), 1.2) << "the conversion was too short to show a line of progress";
        static const std::regex line("\r(loading|verifying): [01]/1 tables, [0-9 ]+ of 300 000 records \\([0-9]+%\\)"
                                     "(, [0-9 ]+ records/s)?\x1b\\[K");
        EXPECT_TRUE(std::regex_search(terminal.err, line)) << c.name << ": " << terminal.err;
        // The last line is erased right before the report.
        EXPECT_TRUE(terminal.err.ends_with("\r\x1b[K" + piped.err)) << c.name << ": " << terminal.err;
    }
}

} // namespace
