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
// At most `width` bytes of `ansi`, never ending inside a character.
std::string cutToBytes(std::string_view ansi, std::size_t width);

} // namespace kova::files
