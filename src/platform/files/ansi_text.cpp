#include "platform/files/ansi_text.h"

#include <cerrno>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>

namespace kova::files {
namespace {

const char* localeCharset()
{
    const char* set = nl_langinfo(CODESET);
    return set && *set ? set : "UTF-8";
}

bool isUtf8(const char* set)
{
    std::string s(set);
    for (char& c : s)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s == "UTF-8" || s == "UTF8";
}

// UTF-8 to UTF-8 with `replacement` for each ill-formed sequence (its lead byte and the
// continuation bytes after it). iconv cannot do this: it passes five- and six-byte forms and
// code points past U+10FFFF through unchanged.
std::string wellFormed(std::string_view text, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = wellFormedLength(text.substr(at));
        if (n > 0) {
            out.append(text.substr(at, n));
            at += n;
            continue;
        }
        out += replacement;
        for (++at; at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;)
            ++at;
    }
    return out;
}

// Appends what `cd` still holds back and returns it to its initial state. A converter that keeps
// state gives its last output only when asked with no input: a Hebrew or Vietnamese letter that it
// holds until it knows whether a combining mark follows, or the shift back to ASCII that a
// stateful target set owes at the end.
void flush(iconv_t cd, std::string& out)
{
    char buffer[64];
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r != static_cast<std::size_t>(-1) || errno != E2BIG)
            return;
    }
}

// Converts with iconv, putting `replacement` for every input sequence the target cannot take.
std::string convert(std::string_view text, const char* to, const char* from, std::string_view replacement)
{
    if (isUtf8(to) && isUtf8(from))
        return wellFormed(text, replacement);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(text);
    std::string out;
    std::string in(text);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[512];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            flush(cd, out); // a letter held back comes before the replacement
            out += replacement;
            // Skip one whole UTF-8 character of the input, or one byte of another set.
            std::size_t skip = 1;
            if (isUtf8(from))
                while (skip < inLeft && (static_cast<unsigned char>(inPtr[skip]) & 0xC0) == 0x80)
                    ++skip;
            inPtr += skip;
            inLeft -= skip;
        }
    }
    flush(cd, out);
    iconv_close(cd);
    return out;
}

} // namespace

std::size_t wellFormedLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0 || n > text.size())
        return 0;
    // The second byte's range narrows after E0, ED, F0 and F4; the others are 80..BF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    return n;
}

std::string toAnsi(std::string_view utf8)
{
    const char* set = localeCharset();
    return isUtf8(set) ? convert(utf8, "UTF-8", "UTF-8", "?") : convert(utf8, set, "UTF-8", "?");
}

std::string fromAnsi(std::string_view ansi)
{
    return convert(ansi, "UTF-8", localeCharset(), "\xEF\xBF\xBD");
}

char32_t hiddenControl(std::string_view character)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
    char32_t code = 0;
    if (character.size() == 2)
        code = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    else if (character.size() == 3)
        code = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    const bool hidden = (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F
        || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
    return hidden ? code : 0;
}

std::string cutToBytes(std::string_view ansi, std::size_t width)
{
    if (ansi.size() <= width)
        return std::string(ansi);
    // Walk whole characters of the locale's set and stop before the one that would not fit.
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < width) {
        std::size_t n = std::mbrlen(ansi.data() + at, ansi.size() - at, &state);
        if (n == 0)
            n = 1;
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            n = 1; // a stray byte counts alone
        }
        if (at + n > width)
            break;
        at += n;
    }
    return std::string(ansi.substr(0, at));
}

} // namespace kova::files
