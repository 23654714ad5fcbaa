#pragma once
// Usage maps: which pages belong to a table. A map is a row on a data page.
//
//   type 0 (inline)     +0 u8 0, +1 u32 first page, +5.. bitmap: bit k of byte j = page first+8j+k
//   type 1 (reference)  +0 u8 1, then u32 numbers of bitmap pages (type 0x05); entry m covers
//                       pages m*B .. (m+1)*B-1 with B = (page size - 4) * 8, bitmap from byte 4
//
// Real files hold junk entries (0 or negative page numbers) in reference maps; they are skipped.

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kova::jet {

// The pages that the map at row pointer `pointer` lists, ascending, each below the page count,
// held by the file (not in a hole of a sparse file) and each once. Raises Damaged when the map row
// cannot be found or has an unknown type, or when it lists more than `limit` pages (a salvage
// read bounds what all the maps of a file list together). `pastEnd`, when given, receives the
// number of pages that the map's bitmaps list at or past the page count: pages of a file cut short.
std::vector<std::uint32_t> readUsageMap(PageFile& file, const Format& format, std::uint32_t pointer,
                                        std::size_t limit = SIZE_MAX, std::uint64_t* pastEnd = nullptr);

} // namespace kova::jet
