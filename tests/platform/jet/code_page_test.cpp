// Jet 3 text in each code page an Access 97 file can carry, to UTF-8, for text that ends in a
// composed letter or a letter with a combining mark. The converters of code pages 1255 and 1258
// hold each letter back until they know whether a mark follows it; the last one must come out too.

#include "platform/jet/text.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::jet {
namespace {

struct CodePageCase {
    std::uint16_t codePage;
    std::string bytes;
    std::string utf8;
};

TEST(CodePage, TextKeepsItsLastLetter)
{
    const CodePageCase cases[] = {
        {874, "\xA1\xE8", "ก่"},                     // a consonant with a tone mark
        {932, "\x93\xFA\x96\x7B\x82\xAA", "日本が"},   // a voiced kana last
        {936, "\xD6\xD0\xCE\xC4", "中文"},
        {949, "\xC7\xD1\xB1\xDB", "한글"},             // composed syllables
        {950, "\xA4\xA4\xA4\xE5", "中文"},
        {1250, "\xA3\xF3\x64\x9F", "Łódź"},
        {1251, "\xCA\xF0\xE0\xE9", "Край"},
        {1252, "caf\xE9", "café"},
        {1253, "\xCA\xE1\xEB\xDC", "Καλά"},
        {1254, "Ka\xFE", "Kaş"},
        {1255, "\xF9\xEC\xE5\xED", "שלום"},
        {1255, "\xF9\xD1", "\uFB2A"},                 // shin with its dot: one composed letter
        {1255, "\xF9\xFF\xEC", "ש\uFFFDל"},           // an undefined byte comes after the letter before it
        {1256, "\xDF\xCA\xC7\xC8", "كتاب"},
        {1257, "R\xEEga", "Rīga"},
        {1257, "U\xFE", "Už"},
        {1258, "Id", "Id"},
        {1258, "Vi\xEA\xF2t", "Việt"},
        {1258, "Ho\x61\xCC", "Hoà"},                  // a letter and a combining grave accent
        {1258, "\xEA\xF2", "ệ"},
    };
    for (const CodePageCase& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage) + ": " + c.utf8);
        const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(decodeCodePage(Bytes(std::span(data, c.bytes.size()), 0), c.codePage), c.utf8);
    }
}

} // namespace
} // namespace kova::jet
