#pragma once
// A table definition (tdef, page type 0x02): the table's columns and where its rows live. The
// definition may continue on further pages (u32 at +4, 0 on the last); their bytes from +8 on
// follow the first page's bytes.
//
// Sections after the header, in order (Jet 3 size / Jet 4 size):
//   per real index: 8 / 12 bytes
//   column descriptors: 18 / 25 bytes each
//   column names: u8 length + code-page bytes / u16 length + UTF-16LE
//   index definitions and names (index_def.h; not needed for reading rows, read on request)

#include "platform/jet/format.h"
#include "platform/jet/page_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::jet {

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
    kNumeric = 0x10,
    kComplex = 0x12,
    kBigInt = 0x13,
    kExtDateTime = 0x14,
};

struct Column {
    std::string name;
    std::uint8_t type = 0;         // as stored; see ColumnType
    std::uint16_t number = 0;      // bit in the null mask; counts deleted columns
    std::uint16_t varIndex = 0;    // entry in the row's variable-offset table
    std::uint16_t fixedOffset = 0; // in the row's fixed area
    std::uint16_t length = 0;
    std::uint8_t flags = 0;
    std::uint8_t extFlags = 0;
    std::uint8_t precision = 0;    // numeric
    std::uint8_t scale = 0;        // numeric
    std::uint32_t complexId = 0;   // complex

    bool fixed() const { return flags & 0x01; }
    bool calculated() const { return (extFlags & 0xC0) != 0; }
};

struct TableDef {
    std::uint32_t page = 0;
    std::uint32_t pages = 0;          // pages the definition takes, the first one included
    std::uint32_t storedRowCount = 0; // may be stale; never used for counting
    std::uint16_t maxColumns = 0;
    std::uint16_t varColumns = 0;
    std::uint32_t ownedPages = 0;     // row pointer to the usage map of the data pages
    std::uint32_t realIndexes = 0;    // as stored; checked against the bytes when indexes are read
    std::uint32_t logicalIndexes = 0;
    std::uint64_t indexesAt = 0;      // offset of the index sections: past the column names
    std::vector<Column> columns;      // in descriptor order, as Access shows them
};

// Reads the definition that starts at `page`; raises Damaged for anything inconsistent. Each
// page read is taken from `pagesLeft`, and a definition that needs more is refused: the caller
// bounds what all its definitions read together, those that fail included.
TableDef readTableDef(PageFile& file, const Format& format, std::uint16_t codePage, std::uint32_t page,
                      std::uint64_t& pagesLeft);

// The bytes of the definition that starts at `page`: the first page whole, then bytes 8.. of each
// continuation page. `pages` receives the pages it took, each taken from `pagesLeft`; raises
// Damaged for a broken chain, a page of another kind, or a chain longer than `pagesLeft`.
std::vector<std::uint8_t> readTableDefBytes(PageFile& file, std::uint32_t page, std::uint32_t& pages,
                                            std::uint64_t& pagesLeft);

} // namespace kova::jet
