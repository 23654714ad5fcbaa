/*
 * Sorts the arguments into options and operands in one pass from left to right, and writes the
 * texts that a program ends with. The functions that report an outcome return the exit status as
 * well, so that a caller can hand it straight back. Standard output counts as written only after a
 * flush succeeds, because a buffered write can fail late.
 */
#include "app/command_line.h"

#include "app/terminal_text.h"
#include "kova_version.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace kova::app {
namespace {

// The numbers repeat ExitStatus by hand: a change to one needs the same change here.
constexpr std::string_view kExitStatuses =
    "Exit status:\n"
    "  0  success\n"
    "  1  the database, the target or another file named failed (the reason on standard error)\n"
    "  2  a wrong command line\n"
    "  3  a fault of the program itself\n"
    "  4  partial: a salvage read some records but not all\n";

// Writes `text` on standard output; `status`, or kFailed with the reason when it cannot be
// written (a full disk).
int written(const ProgramText& program, std::string_view text, int status)
{
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    return outputWritten(program) ? status : kFailed;
}

} // namespace

std::variant<CommandLine, int> readCommandLine(int argc, char** argv, const ProgramText& program,
                                               std::initializer_list<std::string_view> flags,
                                               std::initializer_list<std::string_view> valued)
{
    const auto among = [](std::initializer_list<std::string_view> names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    CommandLine line;
    // The first argument that ends the program wins: `--bad --help` is a usage error, `--help
    // --bad` gives the help.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help")
            return written(program, helpText(program), kSuccess);
        if (argument == "--version")
            return written(program, versionText(program), kSuccess);
        if (among(valued, argument)) {
            if (i + 1 == argc)
                return usageError(program, "option '" + std::string(argument) + "' needs a value");
            // The value is taken unread, so it may itself start with `--`: after a valued option,
            // `--help` is its value.
            line.options.emplace_back(argument, argv[++i]);
        } else if (among(flags, argument)) {
            line.options.emplace_back(argument, std::string());
        } else if (argument == "--") {
            line.operands.insert(line.operands.end(), argv + i + 1, argv + argc);
            break;
        } else if (argument.starts_with("--")) {
            return usageError(program, "unknown option '" + terminalSafe(argument) + "'");
        } else {
            // Only two dashes mark an option, so `-` and `-x` are operands.
            line.operands.emplace_back(argument);
        }
    }
    return line;
}

bool outputWritten(const ProgramText& program)
{
    // Cleared because a stream that failed earlier fails again here without a system call, and an
    // old errno would then give a wrong reason.
    errno = 0;
    if (std::cout.flush())
        return true;
    const int error = errno; // of the write that failed, when the stream's buffer made one
    std::string text = std::string(program.name) + ": Cannot write standard output";
    text += error != 0 ? std::string(": ") + std::strerror(error) + ".\n" : ".\n";
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    return false;
}

int usageError(const ProgramText& program, std::string_view message)
{
    std::string text(program.name);
    text += ": ";
    text += message;
    text += '\n';
    text += program.synopsis;
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    return kUsage;
}

// Call this only when the counts differ. With DATABASE and TABLE expected, one operand gives
// "missing TABLE" and three name the third as extra; two would index past the end.
int operandError(const ProgramText& program, const std::vector<std::string>& operands,
                 std::initializer_list<std::string_view> expected)
{
    if (operands.size() < expected.size())
        return usageError(program, "missing " + std::string(expected.begin()[operands.size()]));
    return usageError(program, "extra operand '" + terminalSafe(operands[expected.size()]) + "'");
}

std::optional<std::vector<std::string>> splitNameList(std::string_view list)
{
    std::vector<std::string> names;
    std::size_t at = 0;
    // Each turn reads one name and stops at a comma or the end. An empty list therefore gives one
    // empty name, and `a,` gives `a` and an empty one.
    for (;;) {
        std::string name;
        if (at < list.size() && list[at] == '"') {
            for (++at;; ++at) {
                if (at == list.size())
                    return std::nullopt;
                // A quote closes the name unless another follows: in `"a""b"` the second quote is
                // skipped, the third is kept, and the last closes, giving `a"b`.
                if (list[at] == '"' && (at + 1 == list.size() || list[at + 1] != '"'))
                    break;
                if (list[at] == '"')
                    ++at; // the first of a doubled quote
                name += list[at];
            }
            ++at; // the closing quote
            if (at < list.size() && list[at] != ',')
                return std::nullopt;
        } else {
            // Without a further comma find returns npos, which min brings down to the list's end.
            const std::size_t comma = std::min(list.find(',', at), list.size());
            name = list.substr(at, comma - at);
            at = comma;
        }
        names.push_back(std::move(name));
        if (at == list.size())
            return names;
        ++at; // the comma
    }
}

std::string helpText(const ProgramText& program)
{
    // The synopsis ends its own last line, so the newline added here leaves a blank line before
    // the help.
    std::string text(program.synopsis);
    text += '\n';
    text += program.help;
    text += '\n';
    text += kExitStatuses;
    return text;
}

std::string versionText(const ProgramText& program)
{
    return std::string(program.name) + ' ' + KOVA_VERSION + '\n';
}

} // namespace kova::app
