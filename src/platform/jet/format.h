#pragma once
// Where things lie in each file version. Jet 3 (Access 97) and Jet 4 (Access 2000-2003) differ
// in page size and in the offsets of most structures; ACE (.accdb) files use the Jet 4 layout.
// One constant table per layout, one function that chooses.

#include <cstdint>

namespace kova::jet {

enum class Version { Jet3, Jet4, Ace12, Ace14, Ace15, Ace16, Ace17 };

struct Format {
    bool jet3;                    // single-byte text and the Jet 3 row layout
    std::uint32_t pageSize;

    // Data page header
    std::uint32_t dataRowCount;   // u16 number of row slots
    std::uint32_t dataSlots;      // start of the u16 slot table

    // Table definition header
    std::uint32_t tdefRowCount;
    std::uint32_t tdefMaxColumns; // counts deleted columns
    std::uint32_t tdefVarColumns;
    std::uint32_t tdefColumns;    // live columns = number of descriptors
    std::uint32_t tdefLogicalIndexes;
    std::uint32_t tdefRealIndexes;
    std::uint32_t tdefOwnedPages; // row pointer to the map of the table's data pages
    std::uint32_t tdefBody;       // first section after the header
    std::uint32_t realIndexEntry; // per real index, before the descriptors
    std::uint32_t realIndexDef;   // per real index, after the column names
    std::uint32_t logicalIndexDef;

    // Column descriptor
    std::uint32_t columnSize;
    std::uint32_t colType;
    std::uint32_t colNumber;
    std::uint32_t colVarIndex;
    std::uint32_t colFlags;
    std::uint32_t colExtFlags;    // Jet 4 only; 0 when absent
    std::uint32_t colFixedOffset;
    std::uint32_t colLength;
    std::uint32_t colPrecision;   // numeric precision / complex id (Jet 4)
    std::uint32_t colScale;
};

inline constexpr Format kJet3Format{
    .jet3 = true,
    .pageSize = 2048,
    .dataRowCount = 0x08,
    .dataSlots = 0x0A,
    .tdefRowCount = 0x0C,
    .tdefMaxColumns = 0x15,
    .tdefVarColumns = 0x17,
    .tdefColumns = 0x19,
    .tdefLogicalIndexes = 0x1B,
    .tdefRealIndexes = 0x1F,
    .tdefOwnedPages = 0x23,
    .tdefBody = 0x2B,
    .realIndexEntry = 8,
    .realIndexDef = 39,
    .logicalIndexDef = 20,
    .columnSize = 18,
    .colType = 0,
    .colNumber = 1,
    .colVarIndex = 3,
    .colFlags = 13,
    .colExtFlags = 0,
    .colFixedOffset = 14,
    .colLength = 16,
    .colPrecision = 0,
    .colScale = 0,
};

inline constexpr Format kJet4Format{
    .jet3 = false,
    .pageSize = 4096,
    .dataRowCount = 0x0C,
    .dataSlots = 0x0E,
    .tdefRowCount = 0x10,
    .tdefMaxColumns = 0x29,
    .tdefVarColumns = 0x2B,
    .tdefColumns = 0x2D,
    .tdefLogicalIndexes = 0x2F,
    .tdefRealIndexes = 0x33,
    .tdefOwnedPages = 0x37,
    .tdefBody = 0x3F,
    .realIndexEntry = 12,
    .realIndexDef = 52,
    .logicalIndexDef = 28,
    .columnSize = 25,
    .colType = 0,
    .colNumber = 5,
    .colVarIndex = 7,
    .colFlags = 15,
    .colExtFlags = 16,
    .colFixedOffset = 21,
    .colLength = 23,
    .colPrecision = 11,
    .colScale = 12,
};

// The layout of a version.
const Format& formatOf(Version version);

// The version of a header's version byte (offset 0x14), or false for one this engine does not know.
bool versionFromByte(std::uint8_t byte, Version& version);

} // namespace kova::jet
