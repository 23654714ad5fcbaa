/*
 * Takes one batch line apart from the left, working on views into the caller's text and copying
 * the pieces into the result. Blanks and `@` go first, then a comment is recognised, and the
 * redirection is cut off after that, so a `>` in a comment stays text. What remains is a drive
 * change or a command word with its argument. A word that is not known is no error here but
 * becomes Unknown.
 */
#include "platform/shell/batch_line.h"

#include <algorithm>
#include <utility>

namespace kova::shell {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // For "  a b " the first non-blank is at 2 and the last at 4, so 3 characters stay.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The command word ends at a blank or at the `/` of a switch written against it ("DIR/S").
std::string_view commandWord(std::string_view command)
{
    return command.substr(0, std::min(command.find_first_of(" \t/"), command.size()));
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

BatchLine parseBatchLine(std::string_view line)
{
    BatchLine result;
    std::string_view rest = line.substr(std::min(line.find_first_not_of(kBlanks), line.size()));
    while (rest.starts_with('@')) {
        result.quiet = true;
        // Blanks may stand between several `@`: "@ @dir" leaves "dir". The min turns npos into an
        // empty rest.
        rest = rest.substr(std::min(rest.find_first_not_of(kBlanks, 1), rest.size()));
    }
    result.text = rest;
    if (equalsIgnoringCase(commandWord(rest), "rem")) {
        result.kind = CommandKind::Rem;
        result.word = commandWord(rest);
        return result;
    }

    std::string_view command = rest;
    if (const std::size_t redirect = rest.rfind('>'); redirect != std::string_view::npos) {
        // Trimming comes before the quotes are erased, so blanks inside quotes stay. With nothing
        // after the `>`, output is present but empty, which differs from a line without
        // redirection.
        std::string target(trimmed(rest.substr(redirect + 1)));
        std::erase(target, '"');
        result.output = std::move(target);
        command = rest.substr(0, redirect);
    }
    command = trimmed(command);
    if (command.empty())
        return result;
    // The exact size keeps "C:\x" out of this case; it goes on as a command word.
    if (command.size() == 2 && isAsciiLetter(command[0]) && command[1] == ':') {
        result.kind = CommandKind::DriveChange;
        result.word = command;
        result.argument = command.substr(0, 1);
        return result;
    }
    result.word = commandWord(command);
    // "DIR/S *.txt" gives the word "DIR" and the argument "/S *.txt", with the `/` kept.
    result.argument = trimmed(command.substr(result.word.size()));
    if (equalsIgnoringCase(result.word, "echo"))
        result.kind = CommandKind::Echo;
    else if (equalsIgnoringCase(result.word, "dir"))
        result.kind = CommandKind::Dir;
    else if (equalsIgnoringCase(result.word, "exit"))
        result.kind = CommandKind::Exit;
    else
        result.kind = CommandKind::Unknown;
    return result;
}

} // namespace kova::shell
