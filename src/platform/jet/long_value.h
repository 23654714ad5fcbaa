#pragma once
// Memo and OLE values ("long values"). The row holds a 12-byte header:
//   +0 u32  bits 0-29 length L, bits 30-31 kind: 0x80.. inline, 0x40.. one row, 0x00.. chain
//   +4 u32  row pointer to the first long-value row (not for inline values)
//   +8 u32  unused
// Inline: L bytes follow the header in the row. One row: the first L bytes of the row pointed
// to. Chain: each row starts with the row pointer of the next (0 on the last), then data.

#include "platform/jet/byte_budget.h"
#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstdint>
#include <vector>

namespace kova::jet {

// The value's bytes. Those outside the header's row are taken from both `budget` (the read's)
// and `database` (the open database's); each chain row is visited once and must hold data, and
// a chain that ends early gives the bytes it has.
std::vector<std::uint8_t> readLongValue(PageFile& file, const Format& format, Bytes header, ByteBudget& budget,
                                        ByteBudget& database);

} // namespace kova::jet
