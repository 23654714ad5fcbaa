#pragma once
// Text from a database file written to a terminal by the command-line programs.
//
// Names, values and messages come from the file, and the file may be crafted; a terminal takes
// some characters as commands (ESC starts a sequence that may retitle the window, clear it or set
// the clipboard) and a line break would forge a line of output. So such text is written with its
// control characters escaped: a C0 control but TAB, and DEL, as `\xHH`; a C1 control
// (U+0080..U+009F) as `\uHHHH`; a byte that is not part of well-formed UTF-8 as `\xHH`. So are
// the characters that a reader does not see but that change what the line shows, as `\uHHHH`:
// the bidirectional controls, with which `txt.exe` can show as `exe.txt`, and the line and
// paragraph separators (files::hiddenControl).
//
// A backslash stays as it is, so that the Windows paths that values often hold read as they are,
// except that a run of backslashes right before an `x`, a `u` or an escaped character is doubled.
// The text then reads back one way only: an odd run before `x` or `u` ends in an escape's
// backslash, and every other backslash is the file's own. Without this, a name that holds the
// four characters `\x0a` could not be told apart from one that holds a line break.

#include <string>
#include <string_view>

namespace kova::app {

// `text` with its control characters escaped and its backslashes kept apart from the escapes.
std::string terminalSafe(std::string_view text);

} // namespace kova::app
