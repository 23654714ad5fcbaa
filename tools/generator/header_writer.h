#pragma once
// The first two pages: the header (page 0) and the global usage map (page 1).

#include "page_writer.h"

#include <array>
#include <cstdint>

namespace kova::generator {

// The keystream that masks a header's region from 0x18 on (RC4 of the key C7 DA 39 6B): Jet 4
// masks 128 bytes with it, Jet 3 the first 126.
std::array<std::uint8_t, 128> headerKeystream();

// Page 0 of a Jet 4 database without password, code page 1252, created at `created` (days
// since 1899-12-30).
void writeHeader(PageWriter& file, double created);
// Page 1: a data page whose row 0 is the global usage map; call when every page is allocated.
void writeGlobalMap(PageWriter& file);

} // namespace kova::generator
