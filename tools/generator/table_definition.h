#pragma once
// A table definition (tdef) as written: no indexes, so after the header come the column
// descriptors, the column names and the list of long-value column maps.
//
//   +0x00 u8 0x02, u8 0x01, u16 free bytes on the page - 8, u32 next definition page (0 = last)
//   +0x08 u32 length of the definition   +0x0C u32 0x659   +0x10 u32 live rows
//   +0x18 u8 1   +0x28 u8 'N' user / 'S' system table   +0x29 u16 columns   +0x2B u16 variable
//   columns   +0x2D u16 columns   +0x2F u32 0 logical, +0x33 u32 0 real indexes
//   +0x37 RP owned-pages map   +0x3B RP free-space map
//   +0x3F 25 bytes per column descriptor, then per column u16 name bytes + UCS-2 name, then per
//         Memo/OLE column u16 column number + RP owned map + RP free map, then u16 0xFFFF.
//
// A definition longer than a page continues on the next pages, each from byte 8 on.

#include <cstdint>
#include <string>
#include <vector>

namespace kova::generator {

struct ColumnLayout {
    std::string name; // UTF-8
    std::uint8_t type;
    std::uint8_t flags;
    std::uint8_t extFlags;
    std::uint16_t length; // bytes; Text: 2 per character; Memo and OLE: 0
    // Where the column lives in a row; set by placeColumns().
    std::uint16_t number = 0;
    std::uint16_t varIndex = 0;    // variable columns: slot in the row's offset table
    std::uint16_t fixedOffset = 0; // fixed columns: offset in the row's fixed area

    bool fixed() const { return (flags & 0x01) != 0; }
    bool longValue() const;
    // Bytes in the fixed area: Yes/No keeps its value in the null mask.
    std::uint16_t fixedSize() const;
};

// Numbers the columns in their order, gives variable columns their offset-table slots and
// fixed columns their places.
void placeColumns(std::vector<ColumnLayout>& columns);

struct LongValueMaps {
    std::uint16_t column;
    std::uint32_t owned; // row pointers of the maps
    std::uint32_t free;
};

struct TableDefinition {
    std::vector<ColumnLayout> columns;
    bool system = false;
    std::uint32_t rowCount = 0;
    std::uint32_t ownedMap = 0; // row pointer
    std::uint32_t freeMap = 0;  // row pointer
    std::vector<LongValueMaps> longValueMaps;
};

// The number of pages the definition of a table with these columns takes.
std::uint32_t definitionPageCount(const std::vector<ColumnLayout>& columns);
// The definition's pages, for `firstPage` and the consecutive pages after it.
std::vector<std::uint8_t> definitionPages(const TableDefinition& definition, std::uint32_t firstPage);

} // namespace kova::generator
