#pragma once
// The command line of a command-line program split into its options and operands: `--NAME`
// flags and `--NAME VALUE` options among those the program takes, in the order given, and the
// operands; `--` ends the options, so that an operand may start with `--`. Anything else that
// starts with `--`, and an option whose value is missing, make the line wrong.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kova::app {

struct CommandLine {
    std::vector<std::pair<std::string, std::string>> options; // name and value (empty for a flag)
    std::vector<std::string> operands;
};

// Nothing when the line is wrong.
std::optional<CommandLine> splitCommandLine(int argc, char** argv, std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> valued);

} // namespace kova::app
