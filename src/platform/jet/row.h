#pragma once
// The layout of one row: where each column's bytes are. A row is read from both ends: the start
// holds the column count and the fixed area, the end holds the null mask and, before it, the
// table of variable-column offsets (stored in reverse). Padding may lie in between.
//
// Jet 4 / ACE                              Jet 3
//   +0       u16 column count                +0       u8 column count
//   +2       fixed area                      +1       fixed area
//   ...      variable data                   ...      variable data
//   end-nm-4-2i  u16 offset i (i = 0..nv)    end-nm-J-2-i  u8 low byte of offset i
//   end-nm-2 u16 nv                          end-nm-2-k    jump byte k (k < J, J = (len-1)/256)
//                                            end-nm-1 u8 nv
//   end-nm   null mask, nm = (count+7)/8     end-nm   null mask
//
// A null-mask bit set means the value is present; for Yes/No columns the bit is the value.
// A column whose number is at or past the row's column count was added after the row was
// written and reads as Null (No for Yes/No).

#include "platform/jet/format.h"
#include "platform/jet/table_def.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kova::jet {

class Row {
public:
    // Raises Damaged when the row's own counts do not fit in it.
    Row(Bytes bytes, const Format& format, const TableDef& table);

    // The null-mask bit of a column: present (or Yes) when set.
    bool bit(const Column& column) const;
    // The column's bytes, or nothing when the value is Null. Raises Damaged when the row's
    // offsets for it point outside the row.
    std::optional<Bytes> bytes(const Column& column) const;

private:
    Bytes row_;
    const Format& format_;
    std::uint16_t columnCount_ = 0;
    std::size_t maskStart_ = 0;
    std::size_t fixedStart_ = 0;
    std::size_t varLimit_ = 0;           // variable data ends before this
    std::vector<std::uint16_t> offsets_; // nv + 1 entries, the last one the end of the data
};

// The number of bytes a fixed column of `type` occupies in the fixed area.
std::size_t fixedSize(const Column& column);

} // namespace kova::jet
