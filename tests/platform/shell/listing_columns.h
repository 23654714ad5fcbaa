#pragma once
// A listing file read back the way the program's found list reads it: by columns. A line that
// begins with "Directory of " sets the folder; any other line of 82 characters or more is a file
// line whose name runs from character 81 to the end; shorter lines name nothing. Characters are
// code points of the UTF-8 text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kova::test {

struct ListingColumns {
    std::vector<std::string> headers;   // the folder of each header line, in order
    std::vector<std::string> paths;     // folder + "\" + name for each file line, in order
    std::vector<std::string> fileLines; // the file lines themselves
    std::vector<std::string> lines;     // every line, without its CR LF
    bool crlfOnly = true;               // every line, the last included, ends with CR LF
};

ListingColumns readListing(std::string_view text);

// The number of code points in UTF-8 `text`.
std::size_t characters(std::string_view text);

} // namespace kova::test
