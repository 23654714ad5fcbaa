#pragma once
// Text as the files store it, to UTF-8.
//   Jet 3: one byte a character in the database code page.
//   Jet 4 / ACE: UTF-16LE; a value that starts with FF FE is "compressed": one byte a character
//   (U+0000-U+00FF), where a zero byte switches between one-byte and two-byte characters.

#include "platform/jet/bytes.h"

#include <cstdint>
#include <string>

namespace kova::jet {

// UTF-16LE to UTF-8; a trailing odd byte is dropped, unpaired surrogates become U+FFFD.
std::string decodeUtf16(Bytes bytes);

// A Jet 4 / ACE text value, compressed or not.
std::string decodeUnicodeText(Bytes bytes);

// Bytes in a Windows code page to UTF-8. Code page 1252 maps its five undefined bytes to the
// control characters of the same number, as Windows does.
std::string decodeCodePage(Bytes bytes, std::uint16_t codePage);

// Appends code point `cp` as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

} // namespace kova::jet
