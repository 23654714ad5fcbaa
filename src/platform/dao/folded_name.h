#pragma once
// Names compared as the object model's collections order them: byte by byte, ASCII letters
// without regard to case.

#include <algorithm>
#include <string_view>

namespace kova::dao {

// An ASCII letter in lower case, any other byte as it is: whatever the locale, so that the
// bytes of a UTF-8 name are never folded, and without a call per byte (listing a catalog of
// many tables compares names millions of times).
inline int foldedByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

inline int compareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = foldedByte(a[i]);
        const int y = foldedByte(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace kova::dao
