#include "platform/jet/text.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kova::jet {

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

void appendUtf16Units(std::string& out, const std::vector<char16_t>& units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
}

// Code page 1252 from 0x80 to 0x9F; the undefined bytes keep their own number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends what `cd` still holds back and returns it to its initial state. The converters of code
// pages 1255 and 1258 keep state: they hold each letter back until they know whether a combining
// mark follows it to make one composed character, and give the last one only when asked with no
// input.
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

std::string decodeCp1252(Bytes bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes.u8(i);
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
    }
    return out;
}

} // namespace

std::string decodeUtf16(Bytes bytes)
{
    std::vector<char16_t> units(bytes.size() / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = bytes.u16(2 * i);
    std::string out;
    out.reserve(units.size());
    appendUtf16Units(out, units);
    return out;
}

std::string decodeUnicodeText(Bytes bytes)
{
    if (bytes.size() < 2 || bytes.u8(0) != 0xFF || bytes.u8(1) != 0xFE)
        return decodeUtf16(bytes);
    std::vector<char16_t> units;
    units.reserve(bytes.size());
    bool compressed = true;
    std::size_t i = 2;
    while (i < bytes.size()) {
        if (bytes.u8(i) == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            units.push_back(bytes.u8(i));
            ++i;
        } else {
            if (i + 1 >= bytes.size())
                break; // a trailing odd byte
            units.push_back(bytes.u16(i));
            i += 2;
        }
    }
    std::string out;
    out.reserve(units.size());
    appendUtf16Units(out, units);
    return out;
}

std::string decodeCodePage(Bytes bytes, std::uint16_t codePage)
{
    if (codePage == 1252 || codePage == 0)
        return decodeCp1252(bytes);
    std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return decodeCp1252(bytes);
    std::string out;
    std::vector<char> in(bytes.data(), bytes.data() + bytes.size());
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not define: show the replacement character, after the
            // letter held back before it.
            flush(cd, out);
            appendUtf8(out, 0xFFFD);
            ++inPtr;
            --inLeft;
        }
    }
    flush(cd, out);
    iconv_close(cd);
    return out;
}

} // namespace kova::jet
