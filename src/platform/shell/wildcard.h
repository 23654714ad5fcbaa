#pragma once
// A file name pattern as DIR takes it: `*` stands for any run of characters (none included), `?`
// for exactly one character, every other character for itself. Letters compare case-insensitively,
// as Windows file names do.
//
// Names and patterns are UTF-8 text; a character is a code point. A byte that is not part of a
// valid UTF-8 sequence counts as one character that only that same byte matches.

#include <string_view>
#include <vector>

namespace kova::shell {

class Wildcard {
public:
    explicit Wildcard(std::string_view pattern);

    bool matches(std::string_view name) const;

private:
    std::vector<char32_t> pattern_; // lower-cased code points; `*` and `?` stand for themselves
};

} // namespace kova::shell
