/*
 * Builds the text rows of the table list and reads the table name and salvage mark back out of
 * them, so the builders and the parsers must agree on blanks, "~" and the first colon.
 */
#include "tables/table_list_entry.h"

namespace kova::tables {
namespace {

std::string entryFromDigits(const std::string& digits, std::string_view name)
{
    const std::size_t length = digits.size();
    // With the padding to seven below, "832" gets 6 + 4 = 10 blanks, while seven or more digits
    // keep just this one.
    const std::string lead(length <= 6 ? 9 - length : 1, ' ');
    const std::string padded = std::string(7, ' ') + digits;
    return lead + padded.substr(padded.size() - 7) + ":   " + std::string(name);
}

} // namespace

std::string tableListEntry(std::int64_t count, std::string_view name)
{
    return entryFromDigits(std::to_string(count), name);
}

std::string uncountedTableListEntry(std::string_view name)
{
    return entryFromDigits("?", name);
}

std::string salvagedTableListEntry(std::optional<std::int64_t> count, std::string_view name)
{
    std::string entry = entryFromDigits(count ? std::to_string(*count) : "?", name);
    // The count column always begins with a blank.
    const std::size_t first = entry.find_first_not_of(' ');
    entry[first - 1] = '~';
    return entry;
}

bool isSalvagedEntry(std::string_view entry)
{
    // The search stops at the first colon, so a "~" in the table name does not count.
    return entry.substr(0, entry.find(':')).find('~') != std::string_view::npos;
}

std::string tableNameFromEntry(std::string_view entry)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos)
        return std::string();
    std::string_view rest = entry.substr(colon + 1);
    const std::size_t first = rest.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string();
    const std::size_t last = rest.find_last_not_of(' ');
    return std::string(rest.substr(first, last - first + 1));
}

} // namespace kova::tables
