/*
 * Converts between UTF-8 and UTF-16 and lays UTF-16 text out as stored bytes. Lengths on the
 * UTF-16 side count code units, so a character above U+FFFF counts as two.
 */
#include "text_encoding.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {
namespace {

[[noreturn]] void notUtf8(std::string_view text)
{
    throw std::runtime_error("text is not UTF-8: " + std::string(text));
}

void appendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow; 0x80 to 0xBF can only continue a character,
        // hence -1.
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        // The bytes left include the lead itself, so there must be more than `extra` of them.
        if (extra < 0 || lead > 0xF4 || text.size() - i <= static_cast<std::size_t>(extra))
            notUtf8(text);
        // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. For
        // C3 A9 that leaves 3, and 3 << 6 | 0x29 is U+00E9.
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                notUtf8(text);
            c = c << 6 | (next & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Beyond U+FFFF a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which splits
        // into D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate is joined only with a low one right after it; ++i then skips that
        // second unit.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        appendUtf8(c, out);
    }
    return out;
}

void appendJetText(std::u16string_view text, bool mayCompress, std::vector<std::uint8_t>& out)
{
    // The two marker bytes pay off from three characters on: 5 bytes against 6, while two
    // characters take 4 either way.
    const bool compress = mayCompress && text.size() > 2
        && std::all_of(text.begin(), text.end(), [](char16_t c) { return c != 0 && c <= 0xFF; });
    if (compress) {
        out.push_back(0xFF);
        out.push_back(0xFE);
        for (const char16_t c : text)
            out.push_back(static_cast<std::uint8_t>(c));
        return;
    }
    for (const char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

} // namespace kova::generator
