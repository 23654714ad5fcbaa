/*
 * Turns one record's values into the bytes of a row. The constructor derives the size of the fixed
 * area and the number of variable columns once, and encode() uses them for each row while it
 * refills the same buffers. Columns must already carry the numbers, offsets and slots that
 * placeColumns() gives, and long values pass through their column's LongValueWriter, which may put
 * them on other pages.
 */
#include "row_writer.h"

#include "jet4.h"
#include "little_endian.h"
#include "text_encoding.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {
namespace {

constexpr std::size_t kLongValueHeader = 12;

// Narrowing keeps the low bytes, so negative numbers come out in two's complement: -1 in an
// Integer column is FF FF.
void putFixed(const ColumnLayout& column, const Value& value, std::uint8_t* at)
{
    switch (column.type) {
    case jet4::kByte:
        *at = static_cast<std::uint8_t>(value.integer);
        break;
    case jet4::kInteger:
        put16(at, static_cast<std::uint16_t>(value.integer));
        break;
    case jet4::kLong:
        put32(at, static_cast<std::uint32_t>(value.integer));
        break;
    case jet4::kCurrency:
        put64(at, static_cast<std::uint64_t>(value.integer));
        break;
    case jet4::kSingle:
        putFloat(at, static_cast<float>(value.real));
        break;
    case jet4::kDouble:
    case jet4::kDateTime:
        putDouble(at, value.real);
        break;
    case jet4::kGuid:
        // Fewer than 16 bytes leave the rest of the field at the zeros encode() put there.
        std::copy_n(value.bytes.begin(), std::min<std::size_t>(value.bytes.size(), 16), at);
        break;
    default:
        throw std::logic_error("no fixed storage for column " + column.name);
    }
}

} // namespace

RowWriter::RowWriter(std::vector<ColumnLayout> columns) : columns_(std::move(columns))
{
    for (const ColumnLayout& column : columns_) {
        // The area ends where the furthest fixed column ends, so the order of the columns does not
        // matter here.
        if (column.fixed())
            fixedSize_ = std::max<std::size_t>(fixedSize_, column.fixedOffset + column.fixedSize());
        else
            ++variables_;
    }
    offsets_.resize(variables_ + 1);
}

std::size_t RowWriter::largestRow() const
{
    // Two bytes of column count, the fixed area and one mask bit per column, rounded up to bytes:
    // 9 columns take 2.
    std::size_t size = 2 + fixedSize_ + (columns_.size() + 7) / 8;
    // One offset per variable column, one for the end of the data, and the count itself: 3
    // variable columns add 10 bytes.
    if (variables_ > 0)
        size += 2 * (variables_ + 2);
    for (const ColumnLayout& column : columns_)
        if (!column.fixed())
            size += column.longValue() ? kLongValueHeader + LongValueWriter::kMaxInline : column.length;
    return size;
}

const std::vector<std::uint8_t>& RowWriter::encode(const std::vector<Value>& values,
                                                   std::vector<LongValueWriter>& longValues)
{
    row_.assign(2 + fixedSize_, 0);
    put16(row_.data(), static_cast<std::uint16_t>(columns_.size()));
    mask_.assign((columns_.size() + 7) / 8, 0);
    std::size_t longValue = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const ColumnLayout& column = columns_[i];
        const Value& value = values[i];
        // The index advances before the Null test below; otherwise a Null memo would shift later
        // columns onto the wrong writer.
        LongValueWriter* writer = column.longValue() ? &longValues[longValue++] : nullptr;
        // Recorded for Null too, which gives the column an empty span: its start equals the start
        // of the next slot.
        if (!column.fixed())
            offsets_[column.varIndex] = static_cast<std::uint16_t>(row_.size());
        const bool present = column.type == jet4::kBoolean ? value.flag : !value.null;
        if (!present)
            continue;
        // Column number 9 sets bit 1 of mask byte 1.
        mask_[column.number / 8] = static_cast<std::uint8_t>(mask_[column.number / 8] | 1u << (column.number % 8));
        switch (column.type) {
        case jet4::kBoolean:
            break;
        case jet4::kText:
            appendJetText(value.text, (column.extFlags & jet4::kCompressedText) != 0, row_);
            break;
        case jet4::kBinary:
            row_.insert(row_.end(), value.bytes.begin(), value.bytes.end());
            break;
        case jet4::kMemo:
            // The text is encoded first because the writer chooses between row and LVAL page by
            // the encoded byte count, not by characters.
            scratch_.clear();
            appendJetText(value.text, true, scratch_);
            writer->append(scratch_, row_);
            break;
        case jet4::kOle:
            writer->append(value.bytes, row_);
            break;
        default:
            putFixed(column, value, &row_[2 + column.fixedOffset]);
        }
    }
    if (variables_ > 0) {
        offsets_[variables_] = static_cast<std::uint16_t>(row_.size());
        // Counts down from the end offset to slot 0. With a 4-byte fixed area and one value of 5
        // bytes, offsets_ is {6, 11}, stored as 11, 6 and then the count 1.
        for (std::size_t slot = variables_ + 1; slot-- > 0;) {
            row_.resize(row_.size() + 2);
            put16(&row_[row_.size() - 2], offsets_[slot]);
        }
        row_.resize(row_.size() + 2);
        put16(&row_[row_.size() - 2], static_cast<std::uint16_t>(variables_));
    }
    row_.insert(row_.end(), mask_.begin(), mask_.end());
    return row_;
}

} // namespace kova::generator
