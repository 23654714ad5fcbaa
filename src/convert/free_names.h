#pragma once
// The names taken in one name space of a target, and the first free one of a wanted name: the
// name itself, or `name_2`, `name_3`, ..., each cut to the name space's limit of bytes. Names are
// only ever added, so a suffix found taken stays taken: the search for a stem goes on from the
// suffix where the last one for that stem stopped, and a crafted database of thousands of names
// alike costs a try or two for each, not a try for each name of that stem taken before.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kova::convert {

class FreeNames {
public:
    // `limit`: the most bytes of a name, 0 for no limit. `foldCase`: names that differ only in
    // the case of ASCII letters are one name, as a target compares identifiers.
    FreeNames(std::size_t limit, bool foldCase) : limit_(limit), foldCase_(foldCase) {}

    bool contains(std::string_view name) const { return taken_.contains(key(name)); }
    void insert(std::string_view name) { taken_.insert(key(name)); }
    // The first free one of `first`, `first_2`, `first_3`, ..., each cut to the limit (between
    // characters, leaving room for the suffix), taken.
    std::string claim(const std::string& first);

private:
    std::string key(std::string_view name) const;
    std::string stem(const std::string& name, std::size_t suffixBytes) const;

    std::size_t limit_;
    bool foldCase_;
    std::unordered_set<std::string> taken_;
    // By suffix width and stem (as keys compare): the suffix to try first, all below it taken.
    std::unordered_map<std::string, std::uint64_t> nextSuffix_;
};

// The first bytes of `name` up to `limit`, not cutting a UTF-8 character in two.
std::string cutName(const std::string& name, std::size_t limit);

} // namespace kova::convert
