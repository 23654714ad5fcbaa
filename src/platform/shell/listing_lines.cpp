/*
 * Builds the lines of a DIR listing from values the caller supplies, with no state kept between
 * calls. A file line grows from left to right: local time, size or link mark, a short name made
 * from the long one, blanks, then the long name unchanged. File lines and the summary share the
 * helpers that group digits and align columns.
 */
#include "platform/shell/listing_lines.h"

#include <utility>

namespace kova::shell {
namespace {

constexpr std::size_t kPrefixWidth = kNameColumn - 1;

// "1,234,567"
std::string groupedDigits(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Works from the right, so that an insertion leaves the offsets still to come unmoved: 1234567
    // becomes 1234,567, then 1,234,567. A number of three digits gets no comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ',');
    return digits;
}

std::string rightAligned(std::string text, std::size_t width)
{
    // Text wider than the column stays whole; without the test the unsigned subtraction would wrap
    // to a huge count.
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// `part` of a name as a short name holds it, and whether nothing but letter case was changed.
std::pair<std::string, bool> shortPart(std::string_view part)
{
    constexpr std::string_view kAllowed = "!#$%&'()-@^_`{}~";
    std::string out;
    bool exact = true;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (c == ' ' || c == '.') {
            exact = false;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || kAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else if ((c & 0xC0) != 0x80) { // one `_` for a whole UTF-8 sequence
            out += '_';
            exact = false;
        }
    }
    return {out, exact};
}

} // namespace

std::string headerLine(std::string_view windowsFolder)
{
    return "Directory of " + std::string(windowsFolder) + "\r\n";
}

std::string fileLine(const ListedFile& file)
{
    std::tm local{};
    const std::time_t seconds = file.modified.tv_sec;
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d  %H:%M", &local);

    std::string line = stamp;
    line += rightAligned(file.link ? "<SYMLINK>" : groupedDigits(file.size), 18);
    line += "  ";
    line += shortName(file.name);
    // With a four-digit year and a size within its column, the text so far is at most 17 + 18 + 2
    // + 12 = 49 characters, so this pads and cuts nothing.
    line.resize(kPrefixWidth, ' ');
    line += file.name;
    line += "\r\n";
    return line;
}

std::string summaryLine(std::uint64_t files, std::uint64_t bytes)
{
    return rightAligned(std::to_string(files), 16) + " File(s) " + rightAligned(groupedDigits(bytes), 14)
        + " bytes\r\n";
}

std::string shortName(std::string_view name)
{
    // The last dot splits the name: archive.tar.gz has the base archive.tar and becomes
    // ARCHIV~1.GZ.
    const std::size_t dot = name.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto [shortBase, baseExact] = shortPart(base);
    auto [shortExtension, extensionExact] = shortPart(extension);
    const bool fits = baseExact && extensionExact && !shortBase.empty() && shortBase.size() <= 8
        && shortExtension.size() <= 3;
    // A name with nothing before its only dot also lands here: .profile becomes ~1.PRO.
    if (!fits) {
        shortBase = shortBase.substr(0, 6) + "~1";
        shortExtension = shortExtension.substr(0, 3);
    }
    return shortExtension.empty() ? shortBase : shortBase + "." + shortExtension;
}

} // namespace kova::shell
