#pragma once
// The report of a conversion as lines for a person (standard error) and as a JSON document.

#include "convert/conversion.h"

#include <functional>
#include <string>
#include <string_view>

namespace kova::convert {

// One line per table ("Orders: 830 records written, 830 verified"), then the renames and what
// could not be kept, each line's text from the database passed through `safe` first.
std::string reportText(const Report& report, const std::function<std::string(std::string_view)>& safe);

// {"verified": bool, "tables": [{"name", "source", "written", "verified", "digest", "matches"}],
//  "renames": [{"what", "from", "to", "reason"}], "not_kept": [{"what", "reason"}]}; "verified"
// of a table is null without verification. After a salvage read, "salvage": true, and each
// table's "salvage" holds its account: {"read", "lost", "lost_pages": {"count", "first"},
// "damaged_pages", "pages_past_end", "stored_count", "found", "usage_map_read", "unlisted_pages",
// "unlisted_rows", "linked", "definition_error", "normal_error", "damaged", "account"} (the last
// the account in words, as the command-line programs give it).
std::string reportJson(const Report& report);

} // namespace kova::convert
