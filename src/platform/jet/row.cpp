/*
 * Finds where each column's value lies in a stored row, for both the Jet 3 and the later layout.
 * The constructor checks the row's counts and decodes its variable offsets once into a common
 * form, so bit and bytes need not know the format. bytes asks bit first, then checks the value's
 * extent before slicing it out.
 */
#include "platform/jet/row.h"

namespace kova::jet {

std::size_t fixedSize(const Column& column)
{
    switch (column.type) {
    // Takes no room in the fixed area, as the null-mask bit is the value.
    case kBoolean: return 0;
    case kByte: return 1;
    case kInteger: return 2;
    case kLong: case kSingle: case kComplex: return 4;
    case kCurrency: case kDouble: case kDateTime: case kBigInt: return 8;
    case kGuid: return 16;
    case kNumeric: return 17;
    default: return column.length;
    }
}

Row::Row(Bytes bytes, const Format& format, const TableDef& table) : row_(bytes), format_(format)
{
    const std::uint32_t page = bytes.page();
    const std::size_t len = bytes.size();
    const std::size_t countSize = format.jet3 ? 1 : 2;
    if (len < countSize)
        damaged(page, "a row is too short");
    columnCount_ = format.jet3 ? bytes.u8(0) : bytes.u16(0);
    // One bit a column, rounded up: 9 columns take 2 bytes.
    const std::size_t nm = (std::size_t{columnCount_} + 7) / 8;
    if (countSize + nm > len)
        damaged(page, "a row's null mask does not fit in it");
    maskStart_ = len - nm;
    fixedStart_ = countSize;
    varLimit_ = maskStart_;
    if (table.varColumns == 0)
        return;

    if (format.jet3) {
        if (maskStart_ < 1 + countSize)
            damaged(page, "a row's offset table does not fit in it");
        const std::size_t nv = bytes.u8(maskStart_ - 1);
        std::size_t jumps = (len - 1) / 256;
        const std::size_t tableStart = countSize + nv + 1 + jumps;
        // Also keeps the subtractions below from wrapping round.
        if (nm + 1 + jumps + nv + 1 > len - countSize || tableStart > maskStart_)
            damaged(page, "a row's offset table does not fit in it");
        const std::size_t lowEnd = maskStart_ - 1 - jumps; // low bytes end before the jump table
        // With 260 bytes, a 1-byte mask and nv = 2, jumps is 1 and lowEnd 257; the data ends at
        // 254, below 256, so no offset needs the jump. lowEnd still leaves room for the dummy
        // byte.
        if ((lowEnd - 1 - nv) / 256 < jumps)
            --jumps; // the last jump byte is a dummy
        offsets_.resize(nv + 1);
        std::size_t used = 0;
        for (std::size_t i = 0; i <= nv; ++i) {
            // A jump byte names the first offset that gains another 256: if it is 3, a low byte of
            // 16 at i = 3 gives 272. Several may name the same i when one value spans more than
            // one boundary.
            while (used < jumps && bytes.u8(maskStart_ - 2 - used) == i)
                ++used;
            offsets_[i] = static_cast<std::uint16_t>(bytes.u8(lowEnd - 1 - i) + 256 * used);
        }
        varLimit_ = lowEnd - 1 - nv;
    } else {
        if (maskStart_ < 2 + countSize)
            damaged(page, "a row's offset table does not fit in it");
        const std::size_t nv = bytes.u16(maskStart_ - 2);
        if (countSize + 2 * (nv + 1) + 2 > maskStart_)
            damaged(page, "a row's offset table does not fit in it");
        offsets_.resize(nv + 1);
        // With maskStart_ at 40, offset 0 is at 36 and offset 1 at 34.
        for (std::size_t i = 0; i <= nv; ++i)
            offsets_[i] = bytes.u16(maskStart_ - 4 - 2 * i);
        varLimit_ = maskStart_ - 2 - 2 * (nv + 1);
    }
}

bool Row::bit(const Column& column) const
{
    if (column.number >= columnCount_)
        return false;
    return (row_.u8(maskStart_ + column.number / 8) >> (column.number % 8)) & 1;
}

std::optional<Bytes> Row::bytes(const Column& column) const
{
    if (!bit(column))
        return std::nullopt;
    if (column.fixed()) {
        const std::size_t size = fixedSize(column);
        const std::size_t start = fixedStart_ + column.fixedOffset;
        if (start + size > maskStart_)
            damaged(row_.page(), "a fixed value lies outside its row");
        return row_.sub(start, size);
    }
    // A value needs its own offset and the next one as its end; a row that stores fewer variable
    // columns gives Null.
    if (offsets_.empty() || column.varIndex + 1u >= offsets_.size())
        return std::nullopt;
    const std::size_t start = offsets_[column.varIndex];
    const std::size_t end = offsets_[column.varIndex + 1u];
    // Equal offsets pass and give an empty value, which is not Null.
    if (start > end || end > varLimit_ || start < fixedStart_)
        damaged(row_.page(), "a variable value lies outside its row");
    return row_.sub(start, end - start);
}

} // namespace kova::jet
