// The characters that a reader does not see but that change what a line shows: on a terminal
// and in JSON they are escaped as `\uHHHH`, like the C1 controls; the characters beside them in
// the code charts, which only join or space letters, stay as they are.

#include "app/terminal_text.h"
#include "export/json_lines_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace kova {
namespace {

std::string utf8(char32_t code)
{
    std::string out;
    if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

std::string jsonString(const std::string& text)
{
    std::string out;
    exporting::appendJsonString(out, text);
    return out;
}

TEST(HiddenControls, EscapedOnATerminalAndInJsonAndNothingBesideThem)
{
    struct Case {
        char32_t code;
        const char* escape; // empty: written as it is
    };
    const Case cases[] = {
        {0x0085, "\\u0085"}, // next line, a C1 control
        {0x061C, "\\u061c"}, // Arabic letter mark
        {0x200E, "\\u200e"}, {0x200F, "\\u200f"}, // left-to-right and right-to-left marks
        {0x2028, "\\u2028"}, {0x2029, "\\u2029"}, // line and paragraph separators
        {0x202A, "\\u202a"}, {0x202B, "\\u202b"}, {0x202C, "\\u202c"}, {0x202D, "\\u202d"},
        {0x202E, "\\u202e"}, // the embeddings and overrides
        {0x2066, "\\u2066"}, {0x2067, "\\u2067"}, {0x2068, "\\u2068"}, {0x2069, "\\u2069"}, // isolates
        {0x00A0, ""}, {0x061B, ""}, {0x200D, ""}, {0x2027, ""}, {0x202F, ""}, {0x2065, ""}, {0x206A, ""},
    };
    for (const Case& c : cases) {
        const std::string character = utf8(c.code);
        const std::string text = "invoice" + character + "txt.exe";
        const std::string shown = *c.escape ? std::string(c.escape) : character;
        EXPECT_EQ(app::terminalSafe(text), "invoice" + shown + "txt.exe") << std::hex << int(c.code);
        EXPECT_EQ(jsonString(text), "\"invoice" + shown + "txt.exe\"") << std::hex << int(c.code);
    }
}

// A backslash of the file's own before a hidden control is doubled on a terminal, as before any
// other escape, so that the escaped text reads back one way only.
TEST(HiddenControls, ABackslashBeforeOneStaysApartFromTheEscape)
{
    EXPECT_EQ(app::terminalSafe("a\\" + utf8(0x202E) + "b\\c"), "a\\\\\\u202eb\\c");
}

} // namespace
} // namespace kova
