#pragma once
// Text as Jet 4 stores it: UCS-2 little-endian, or "compressed" (the bytes FF FE, then one byte
// per character) when every character lies in U+0001..U+00FF and that form is shorter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::generator {

// Raises std::runtime_error for bytes that are not UTF-8.
std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);

// Appends the stored form of `text`, compressed when `mayCompress` and the text allows it.
void appendJetText(std::u16string_view text, bool mayCompress, std::vector<std::uint8_t>& out);

} // namespace kova::generator
