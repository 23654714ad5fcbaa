#pragma once
// A salvage read's account of one table (jet/salvage.h) in words, as the command-line programs
// and the report of a conversion give it.

#include "platform/jet/salvage.h"

#include <string>

namespace kova::dao {

// "pages 3, 4 and 7", "page 3", with "and N more" past the pages an account keeps.
std::string pagesText(const jet::PageList& pages);

// What an account says beyond the records read: lost rows and pages, the stored count when it
// differs, where the pages were found, why the normal read fails, its parts joined by semicolons.
// Empty when there is nothing. Holds text from the file (engine messages name no more than pages,
// but a definition's error may): the caller makes it safe for where it goes.
std::string accountText(const jet::TableAccount& account);

} // namespace kova::dao
