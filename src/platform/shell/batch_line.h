#pragma once
// One line of a batch file, taken apart into the command it runs.
//
// The language is small on purpose: a leading `@` keeps the line from being echoed; the command
// is `rem`, `echo on`/`echo off`, a drive change such as `C:`, `DIR` or `EXIT`. There is no
// chaining, no pipe and no variable: `&`, `|`, `<` and `%X%` are ordinary text. The one
// redirection is the last `>` of the line: the text after it names the output file, the text
// before it is the command, `>` characters included. A `rem` line is a comment in full, so it
// has no redirection.

#include <optional>
#include <string>
#include <string_view>

namespace kova::shell {

enum class CommandKind {
    Empty,       // a blank line, or `@` alone
    Rem,         // a comment
    Echo,        // `echo` with its argument
    DriveChange, // `X:`; the argument is the letter
    Dir,
    Exit,
    Unknown,     // any other command word
};

struct BatchLine {
    bool quiet = false;    // the line began with `@`
    std::string text;      // the line as echoed: without its leading blanks and `@`
    CommandKind kind = CommandKind::Empty;
    std::string word;      // the command word as written
    std::string argument;  // the text after the command word up to the redirection, blanks at
                           // its ends removed
    std::optional<std::string> output; // the text after the last `>`, blanks at its ends and
                                       // quotes removed (quotes only group)
};

BatchLine parseBatchLine(std::string_view line);

} // namespace kova::shell
