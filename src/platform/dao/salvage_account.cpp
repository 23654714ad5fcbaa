/*
 * Turns the numbers and errors of a table's salvage account into one line of text. Each finding
 * that applies adds a part, in a fixed order, and the parts are joined at the end; an account
 * without findings gives an empty string.
 */
#include "platform/dao/salvage_account.h"

#include <vector>

namespace kova::dao {

std::string pagesText(const jet::PageList& pages)
{
    std::string text = pages.count == 1 ? "page " : "pages ";
    for (std::size_t i = 0; i < pages.first.size(); ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(pages.first[i]);
    // The count may exceed the page numbers kept: with 3, 4 and 7 kept out of 9 the text is "pages
    // 3, 4, 7 and 6 more".
    if (pages.count > pages.first.size())
        text += " and " + std::to_string(pages.count - pages.first.size()) + " more";
    return text;
}

std::string accountText(const jet::TableAccount& account)
{
    std::vector<std::string> parts;
    if (account.definitionError)
        parts.push_back("its definition cannot be read: " + *account.definitionError);
    if (account.lost > 0)
        parts.push_back(std::to_string(account.lost) + (account.lost == 1 ? " row" : " rows") + " lost on "
                        + pagesText(account.lostPages));
    if (account.damagedPages.count > 0)
        parts.push_back(pagesText(account.damagedPages) + " of it cannot be read, rows unknown");
    if (account.pastEnd > 0)
        parts.push_back(std::to_string(account.pastEnd) + " of its pages lie past the end of the file, rows unknown");
    if (account.countDiffers())
        parts.push_back("its definition counts " + std::to_string(account.storedCount) + " records, "
                        + std::to_string(account.found()) + " rows were found");
    // An unreadable definition already explains a missing usage map, and a linked table is left
    // out here too, so neither gets this part.
    if (!account.mapRead && !account.definitionError && !account.linked)
        parts.push_back("its usage map cannot be read: its pages were found by their owner");
    if (account.unlistedRows > 0)
        parts.push_back(std::to_string(account.unlistedPages) + " pages that its usage map does not list hold "
                        + std::to_string(account.unlistedRows) + " rows, not read (abandoned copies)");
    // Left out when the definition's own error has been given above.
    if (account.normalError && !account.definitionError)
        parts.push_back("the normal read fails: " + *account.normalError);
    // Engine messages are sentences; within the line their parts are joined by semicolons.
    std::string text;
    // Taken by value because the full stop is cut off the copy: "a." and "b" become "a; b".
    for (std::string part : parts) {
        if (part.ends_with('.'))
            part.pop_back();
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

} // namespace kova::dao
