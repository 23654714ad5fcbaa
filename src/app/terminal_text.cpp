#include "app/terminal_text.h"

#include "platform/files/ansi_text.h"

#include <algorithm>
#include <utility>

namespace kova::app {
namespace {

void appendHex(std::string& out, std::string_view prefix, unsigned value, int digits)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// The escape for `character` (a well-formed UTF-8 character, or one byte that is not part of
// one when `wellFormed` is false); empty when it is written as it is.
std::string escapeFor(std::string_view character, bool wellFormed)
{
    std::string escape;
    const auto lead = static_cast<unsigned char>(character[0]);
    if (!wellFormed || (lead < 0x20 && lead != '\t') || lead == 0x7F)
        appendHex(escape, "\\x", lead, 2);
    else if (const char32_t hidden = character.size() > 1 ? files::hiddenControl(character) : 0)
        appendHex(escape, "\\u", hidden, 4);
    return escape;
}

} // namespace

std::string terminalSafe(std::string_view text)
{
    // The character at `at` and whether it is well-formed UTF-8.
    const auto characterAt = [&](std::size_t at) {
        const std::size_t length = files::wellFormedLength(text.substr(at));
        return std::pair(text.substr(at, std::max<std::size_t>(length, 1)), length > 0);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\\') {
            const std::size_t end = std::min(text.find_first_not_of('\\', at), text.size());
            bool beforeEscape = false;
            if (end < text.size()) {
                const auto [next, wellFormed] = characterAt(end);
                beforeEscape = next == "x" || next == "u" || !escapeFor(next, wellFormed).empty();
            }
            out.append((end - at) * (beforeEscape ? 2 : 1), '\\');
            at = end;
            continue;
        }
        const auto [character, wellFormed] = characterAt(at);
        const std::string escape = escapeFor(character, wellFormed);
        out += escape.empty() ? character : std::string_view(escape);
        at += character.size();
    }
    return out;
}

} // namespace kova::app
