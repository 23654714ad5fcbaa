/*
 * Finds a free name by comparing keys, folded to lower case where the target ignores case, and by
 * trying numbered suffixes in blocks of equal width, because the width decides how much of the
 * wanted name is cut.
 */
#include "convert/free_names.h"

#include <algorithm>

namespace kova::convert {

std::string FreeNames::claim(const std::string& first)
{
    std::string candidate = stem(first, 0);
    for (std::uint64_t n = 2, end = 10; contains(candidate); end *= 10) {
        // Suffixes of one width share the stem they are put after (cut to leave them room).
        const std::size_t width = std::to_string(end).size(); // "_" and the digits of those below `end`
        const std::string base = stem(first, width);
        std::uint64_t& next = nextSuffix_[std::to_string(width) + ':' + key(base)];
        for (n = std::max(n, next); n < end; ++n) {
            candidate = base + '_' + std::to_string(n);
            if (!contains(candidate))
                break;
        }
        next = n + 1;
        // A used-up block leaves n at `end`, so the next block starts there: after _9 comes _10,
        // on a stem one byte shorter if cut.
        n = end;
    }
    insert(candidate);
    return candidate;
}

std::string FreeNames::key(std::string_view name) const
{
    std::string key(name);
    if (foldCase_)
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return key;
}

std::string FreeNames::stem(const std::string& name, std::size_t suffixBytes) const
{
    return limit_ == 0 ? name : cutName(name, limit_ - suffixBytes);
}

std::string cutName(const std::string& name, std::size_t limit)
{
    if (name.size() <= limit)
        return name;
    std::size_t end = limit;
    // name[end] is the first byte dropped; while it continues a character, the cut moves back to
    // that character's lead byte. "aé" cut to 2 bytes gives "a".
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

} // namespace kova::convert
