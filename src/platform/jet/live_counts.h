#pragma once
// Counting a table's records: the number of live records on each of its data pages, read from
// the pages' slot tables alone. A large table is split into parts of consecutive pages, each
// counted on its own thread with its own run over the file, so that a listing of a large
// database reads on every core; the parts write to separate entries of the counts.

#include "platform/jet/format.h"
#include "platform/jet/page.h"
#include "platform/jet/page_file.h"

#include <cstdint>

namespace kova::jet {

struct TablePages;

// The live records of `page` for the table whose definition is on page `tablePage`: none when
// it is not one of that table's data pages (a usage map may list such pages).
std::uint16_t liveRecords(const Page& page, const Format& format, std::uint32_t tablePage);

// Fills in every count of `pages` still unknown. Raises the error of the first page in order
// that cannot be counted; the counts of the pages before it are kept.
void countLiveRecords(const PageFile& file, const Format& format, std::uint32_t tablePage, TablePages& pages);

} // namespace kova::jet
