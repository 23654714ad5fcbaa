#pragma once
// The Jet 4 page and row layout that the generator writes (see the format reference for the
// meaning of each field; only what a writer needs is named here).

#include <cstddef>
#include <cstdint>

namespace kova::generator::jet4 {

inline constexpr std::size_t kPageSize = 4096;

// Page types (byte 0); byte 1 is always 0x01.
inline constexpr std::uint8_t kDataPage = 0x01;
inline constexpr std::uint8_t kDefinitionPage = 0x02;
inline constexpr std::uint8_t kMapPage = 0x05;

// Data page header: type, 0x01, free space u16, owner u32, u32 0, row count u16, slots u16[].
inline constexpr std::size_t kFreeSpaceAt = 0x02;
inline constexpr std::size_t kOwnerAt = 0x04;
inline constexpr std::size_t kRowCountAt = 0x0C;
inline constexpr std::size_t kSlotsAt = 0x0E;
// A slot holds the row's offset in the page; a deleted row has both high bits set.
inline constexpr std::uint16_t kDeletedSlot = 0xC000;
// A row pointer has one byte for the row, so a page holds at most 255 rows.
inline constexpr int kMaxRowsPerPage = 255;
// The largest row: a page with one slot and nothing else.
inline constexpr std::size_t kMaxRowSize = kPageSize - kSlotsAt - 2;

// Owner of the pages that hold long values: the letters "LVAL".
inline constexpr std::uint32_t kLongValueOwner = 0x4C41564C;

// Row pointer: page number in the high 24 bits, row index in the low 8.
inline std::uint32_t rowPointer(std::uint32_t page, int row)
{
    return page << 8 | static_cast<std::uint32_t>(row);
}
inline constexpr std::uint32_t kMaxPages = 1u << 24;

// Column type codes.
enum ColumnType : std::uint8_t {
    kBoolean = 0x01,
    kByte = 0x02,
    kInteger = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
};

// Column descriptor flags: 0x01 fixed-length storage, 0x02 set on every column Access writes.
inline constexpr std::uint8_t kFixedColumn = 0x03;
inline constexpr std::uint8_t kVariableColumn = 0x02;
// Extended flag: the column's text may be stored compressed.
inline constexpr std::uint8_t kCompressedText = 0x01;

} // namespace kova::generator::jet4
