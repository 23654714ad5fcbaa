#include "long_value_writer.h"

#include "jet4.h"
#include "little_endian.h"

#include <algorithm>
#include <stdexcept>

namespace kova::generator {
namespace {

constexpr std::uint32_t kInline = 0x80000000;
constexpr std::uint32_t kSingleRow = 0x40000000;
constexpr std::uint32_t kChain = 0x00000000;
constexpr std::size_t kMaxLength = 0x3FFFFFFF;
// The most bytes of a value in one LVAL row, as Access fills them (4 bytes short of a page's
// single row, leaving room for the next-row pointer of a chain).
constexpr std::size_t kMaxPiece = jet4::kMaxRowSize - 8;

void appendHeader(std::uint32_t lengthAndKind, std::uint32_t pointer, std::vector<std::uint8_t>& row)
{
    const std::size_t at = row.size();
    row.resize(at + 12, 0);
    put32(&row[at], lengthAndKind);
    put32(&row[at + 4], pointer);
}

} // namespace

LongValueWriter::LongValueWriter(PageWriter& file) : pages_(file, jet4::kLongValueOwner) {}

void LongValueWriter::append(std::span<const std::uint8_t> value, std::vector<std::uint8_t>& row)
{
    if (value.size() > kMaxLength)
        throw std::runtime_error("long value larger than 1 GB");
    const auto length = static_cast<std::uint32_t>(value.size());
    if (value.size() <= kMaxInline) {
        appendHeader(length | kInline, 0, row);
        row.insert(row.end(), value.begin(), value.end());
        return;
    }
    if (value.size() <= kMaxPiece) {
        appendHeader(length | kSingleRow, pages_.add(value), row);
        return;
    }
    // The chain is written from its last piece back, so that each piece knows its successor.
    std::uint32_t next = 0;
    for (std::size_t piece = (value.size() + kMaxPiece - 1) / kMaxPiece; piece-- > 0;) {
        const std::size_t begin = piece * kMaxPiece;
        const std::size_t size = std::min(kMaxPiece, value.size() - begin);
        piece_.assign(4, 0);
        put32(piece_.data(), next);
        piece_.insert(piece_.end(), value.begin() + static_cast<std::ptrdiff_t>(begin),
                      value.begin() + static_cast<std::ptrdiff_t>(begin + size));
        // Whole pieces take pages of their own; the last, shorter piece shares a page.
        next = size == kMaxPiece ? pages_.addAlone(piece_) : pages_.add(piece_);
    }
    appendHeader(length | kChain, next, row);
}

} // namespace kova::generator
