#pragma once
// The command line of a command-line program split into its options and operands: `--NAME`
// flags and `--NAME VALUE` options among those the program takes, in the order given, and the
// operands; `--` ends the options, so that an operand may start with `--`. `--help` and
// `--version` are every program's own: they write the help or `NAME VERSION` on standard output
// and end the program with status 0. Anything else that starts with `--` and an option whose value
// is missing are usage errors, which name the option.
//
// Every program ends with one of the exit statuses below, the same in all of them (README.md,
// "Exit status"); its help lists them.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kova::app {

enum ExitStatus : int {
    kSuccess = 0,
    kFailed = 1,  // the database, the target or another file named failed; the reason on standard error
    kUsage = 2,   // a wrong command line
    kFault = 3,   // a fault of the program itself
    kPartial = 4, // a salvage read some records but not all
};

// What a program says about itself.
struct ProgramText {
    std::string_view name;     // "kova-list"
    std::string_view synopsis; // "usage: kova-list ...\n", a line a form, after a usage error too
    std::string_view help;     // what --help adds between the synopsis and the exit statuses
};

struct CommandLine {
    std::vector<std::pair<std::string, std::string>> options; // name and value (empty for a flag)
    std::vector<std::string> operands;
};

// The command line, or the status to end with at once: after the help or the version on standard
// output (0), or after a usage error on standard error (2).
std::variant<CommandLine, int> readCommandLine(int argc, char** argv, const ProgramText& program,
                                               std::initializer_list<std::string_view> flags,
                                               std::initializer_list<std::string_view> valued);

// Flushes std::cout; false after saying on standard error that it cannot be written (a full disk),
// which a program that writes through std::cout ends with kFailed rather than success.
bool outputWritten(const ProgramText& program);

// Writes "NAME: `message`", a newline and the synopsis on standard error; returns kUsage.
int usageError(const ProgramText& program, std::string_view message);

// The usage error for operands that are not `expected` ("DATABASE", "TABLE"): the first one
// missing, or the first one too many; returns kUsage.
int operandError(const ProgramText& program, const std::vector<std::string>& operands,
                 std::initializer_list<std::string_view> expected);

// The names of a list option's value (`--columns A,B`): separated by commas, each as it is, or in
// double quotes as a CSV field is, with a quote inside doubled (`"a,b",c` is `a,b` and `c`); so
// a name with a comma, a quote or a blank at either end is given in quotes. Nothing when a quote
// is not closed or is followed by something other than a comma.
std::optional<std::vector<std::string>> splitNameList(std::string_view list);

// The text of --help: the synopsis, the program's own part and the exit statuses.
std::string helpText(const ProgramText& program);
// The text of --version: "NAME VERSION" and a newline.
std::string versionText(const ProgramText& program);

} // namespace kova::app
