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

// Converts with iconv, putting `replacement` for every input sequence the target cannot take.
std::string convert(std::string_view text, const char* to, const char* from, std::string_view replacement)
{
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
    iconv_close(cd);
    return out;
}

} // namespace

std::string toAnsi(std::string_view utf8)
{
    const char* set = localeCharset();
    return isUtf8(set) ? convert(utf8, "UTF-8", "UTF-8", "?") : convert(utf8, set, "UTF-8", "?");
}

std::string fromAnsi(std::string_view ansi)
{
    return convert(ansi, "UTF-8", localeCharset(), "\xEF\xBF\xBD");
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
