#pragma once
// The system's ANSI code page is the locale's character set (UTF-8 on current systems). The
// program's own files hold text in it; the program works in UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace kova::files {

// UTF-8 text in the locale's character set; a character the set cannot hold becomes '?'.
std::string toAnsi(std::string_view utf8);
// Text in the locale's character set as UTF-8; a byte sequence it does not define becomes U+FFFD.
std::string fromAnsi(std::string_view ansi);
// The length of the well-formed UTF-8 sequence at the start of `text`, which is not empty (a code
// point up to U+10FFFF, no surrogate, no overlong form), or 0.
std::size_t wellFormedLength(std::string_view text);
// The code point of `character`, one well-formed UTF-8 sequence of two bytes or more, when it is
// a character that a reader does not see but that changes what the text around it shows: a C1
// control (U+0080..U+009F), a bidirectional control (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069), which can show a name's characters in another order than they stand, or the
// line and paragraph separators (U+2028, U+2029), which break a line; 0 for any other character.
char32_t hiddenControl(std::string_view character);
// At most `width` bytes of `ansi`, never ending inside a character.
std::string cutToBytes(std::string_view ansi, std::size_t width);

} // namespace kova::files
