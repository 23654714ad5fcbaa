#include "app/command_line.h"

#include <algorithm>

namespace kova::app {

std::optional<CommandLine> splitCommandLine(int argc, char** argv, std::initializer_list<std::string_view> flags,
                                            std::initializer_list<std::string_view> valued)
{
    const auto among = [](std::initializer_list<std::string_view> names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (among(valued, argument) && i + 1 < argc) {
            line.options.emplace_back(argument, argv[++i]);
        } else if (among(flags, argument)) {
            line.options.emplace_back(argument, std::string());
        } else if (argument == "--") {
            line.operands.insert(line.operands.end(), argv + i + 1, argv + argc);
            break;
        } else if (argument.starts_with("--")) {
            return std::nullopt;
        } else {
            line.operands.emplace_back(argument);
        }
    }
    return line;
}

} // namespace kova::app
