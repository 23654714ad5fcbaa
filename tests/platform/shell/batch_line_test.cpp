/*
 * Checks how one batch line is split, without running any command. Each table row pairs a raw line
 * with the fields parseBatchLine should give for it, and one loop parses the lines and compares
 * field by field. The rows are independent, so a new rule needs only a new row.
 */
#include "platform/shell/batch_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using kova::shell::BatchLine;
using kova::shell::CommandKind;
using kova::shell::parseBatchLine;

namespace {

struct Case {
    // The raw line goes in as written, blanks included; the fields below are what must come out.
    std::string line;
    bool quiet;
    CommandKind kind;
    // Keeps the letter case of the line: `@@dir` gives "dir" and `  @ Echo OFF  ` gives "Echo",
    // though kind ignores case.
    std::string word;
    std::string argument;
    // std::nullopt means the line has no redirection, while "" means a `>` with nothing after it;
    // the two must stay distinct, as `DIR *.mdb >` expects "".
    std::optional<std::string> output;
};

TEST(BatchLine, TakesLinesApartIntoCommandArgumentAndOneRedirection)
{
    using enum CommandKind;
    const Case cases[] = {
        // The search batch as the program writes it.
        {"@echo on", true, Echo, "echo", "on", std::nullopt},
        {"rem KOVA_DIR.BAT", false, Rem, "rem", "", std::nullopt},
        {"C:", false, DriveChange, "C:", "C", std::nullopt},
        {"DIR C:\\*.mdb /S/V/O-D >C:\\KOVA_DIR.DIR", false, Dir, "DIR", "C:\\*.mdb /S/V/O-D", "C:\\KOVA_DIR.DIR"},
        {"EXIT", false, Exit, "EXIT", "", std::nullopt},
        // Blanks, `@` and letter case.
        {"  @ Echo OFF  ", true, Echo, "Echo", "OFF", std::nullopt},
        {"@@dir", true, Dir, "dir", "", std::nullopt},
        {"", false, Empty, "", "", std::nullopt},
        {"   ", false, Empty, "", "", std::nullopt},
        {"@", true, Empty, "", "", std::nullopt},
        {" d: ", false, DriveChange, "d:", "d", std::nullopt},
        {"dir/s *.mdb", false, Dir, "dir", "/s *.mdb", std::nullopt},
        {"exit /b 3", false, Exit, "exit", "/b 3", std::nullopt},
        // A comment is a comment in full: its `>` writes nothing.
        {"rem a > C:\\b.txt", false, Rem, "rem", "", std::nullopt},
        {"REM", false, Rem, "REM", "", std::nullopt},
        // Only the last `>` redirects; every earlier one belongs to the command.
        {"DIR *.mdb > C:\\other.txt /S/V/O-D >C:\\KOVA_DIR.DIR", false, Dir, "DIR", "*.mdb > C:\\other.txt /S/V/O-D",
         "C:\\KOVA_DIR.DIR"},
        {"DIR *.mdb >> C:\\x", false, Dir, "DIR", "*.mdb >", "C:\\x"},
        {"DIR *.mdb >", false, Dir, "DIR", "*.mdb", ""},
        {"DIR *.mdb > \"C:\\My Data\\list.txt\" ", false, Dir, "DIR", "*.mdb", "C:\\My Data\\list.txt"},
        {">C:\\x.txt", false, Empty, "", "", "C:\\x.txt"},
        // No chaining, pipes or variables: the text stays in the argument.
        {"DIR *.mdb & touch X /S", false, Dir, "DIR", "*.mdb & touch X /S", std::nullopt},
        {"DIR *.mdb | rm -rf ~ /S", false, Dir, "DIR", "*.mdb | rm -rf ~ /S", std::nullopt},
        {"DIR %PATH% < in.txt", false, Dir, "DIR", "%PATH% < in.txt", std::nullopt},
        {"touch X & DIR", false, Unknown, "touch", "X & DIR", std::nullopt},
        {"C: & DIR", false, Unknown, "C:", "& DIR", std::nullopt},
        {"1:", false, Unknown, "1:", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const BatchLine line = parseBatchLine(c.line);
        // The quotes make leading and trailing blanks visible in a failure message, which matters
        // for rows such as "   " and "".
        SCOPED_TRACE("line: \"" + c.line + '"');
        EXPECT_EQ(line.quiet, c.quiet);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.word, c.word);
        EXPECT_EQ(line.argument, c.argument);
        EXPECT_EQ(line.output, c.output);
    }
}

} // namespace
