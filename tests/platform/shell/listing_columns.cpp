/*
 * Turns a listing's text back into columns so that tests can compare folders and names.
 * readListing walks the text line by line, keeps the latest header's folder as the current one,
 * and joins it to the name that fromCharacter cuts out of each long enough line.
 */
#include "listing_columns.h"

#include <algorithm>

namespace kova::test {

std::size_t characters(std::string_view text)
{
    std::size_t count = 0;
    // A UTF-8 continuation byte is 10xxxxxx, so only the other bytes count: `Ä` is C3 84 and adds
    // one, not two.
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

namespace {

// `text` from code point `position` (counted from 1) to its end.
std::string fromCharacter(std::string_view text, std::size_t position)
{
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++seen == position)
            return std::string(text.substr(at));
    return {};
}

} // namespace

ListingColumns readListing(std::string_view text)
{
    constexpr std::string_view kHeader = "Directory of ";
    ListingColumns listing;
    std::string folder = "C:";
    listing.crlfOnly = text.empty() || text.ends_with("\r\n");
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        listing.crlfOnly = listing.crlfOnly && at > 0 && text[at - 1] == '\r';
    while (!text.empty()) {
        // Without a further line feed, find gives npos and the minimum makes the rest of the text
        // the last line.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        listing.lines.emplace_back(line);
        if (line.starts_with(kHeader)) {
            folder = line.substr(kHeader.size());
            listing.headers.push_back(folder);
        } else if (characters(line) >= 82) {
            listing.fileLines.emplace_back(line);
            listing.paths.push_back(folder + (folder.ends_with('\\') ? "" : "\\") + fromCharacter(line, 81));
        }
    }
    return listing;
}

} // namespace kova::test
