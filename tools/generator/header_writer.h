#pragma once
// The first two pages: the header (page 0) and the global usage map (page 1).

#include "page_writer.h"

namespace kova::generator {

// Page 0 of a Jet 4 database without password, code page 1252, created at `created` (days
// since 1899-12-30).
void writeHeader(PageWriter& file, double created);
// Page 1: a data page whose row 0 is the global usage map; call when every page is allocated.
void writeGlobalMap(PageWriter& file);

} // namespace kova::generator
