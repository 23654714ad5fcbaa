#pragma once
// The index sections of a table definition, after the column names (Jet 3 size / Jet 4 size):
//   per real index (39 / 52 bytes): Jet 4 only: 4 unknown bytes; then 10 key columns of
//     u16 column number (0xFFFF: unused) and u8 order (bit 0x01: ascending); the owned-pages
//     row pointer u32, the root page u32; Jet 4 only: 4 unknown bytes; the flags u8 (0x01 unique,
//     0x02 ignore nulls, 0x08 required); Jet 4 only: 5 unknown bytes.
//   per logical index (20 / 28 bytes): Jet 4 only: 4 unknown bytes; u32 index number, u32 real
//     index number, u8 related table side (1: this is the primary table), s32 related index
//     number (-1: none), u32 related table's definition page, u8 update rule (0x01 cascade),
//     u8 delete rule (0x01 cascade, 0x02 set null), u8 index type (1 primary key, 2 foreign
//     key); Jet 4 only: 4 unknown bytes.
//   per logical index: its name, encoded as the column names are.
// Several logical indexes may share one real index: Access keeps one set of keys for indexes
// on the same columns, and the flags and columns are those of the real index.

#include "platform/jet/bytes.h"
#include "platform/jet/format.h"
#include "platform/jet/table_def.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::jet {

struct IndexKey {
    std::uint16_t column = 0; // the column's number (Column::number), not its descriptor's place
    bool descending = false;
};

struct RealIndex {
    std::vector<IndexKey> keys; // in key order
    std::uint8_t flags = 0;
};

inline constexpr std::uint8_t kIndexUnique = 0x01;
inline constexpr std::uint8_t kIndexIgnoreNulls = 0x02;
inline constexpr std::uint8_t kIndexRequired = 0x08;

enum class IndexType : std::uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

struct LogicalIndex {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t realIndex = 0; // checked: below the table's count of real indexes
    IndexType type = IndexType::Normal;
    // Foreign-key indexes: the other table of the relationship and its index there.
    bool primaryTable = false;         // this table is the relationship's primary ("one") table
    std::int32_t relatedIndex = -1;    // the logical index number in the related table
    std::uint32_t relatedTablePage = 0; // the related table's definition page (its catalog Id)
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool cascadeNull = false;
};

struct IndexDefs {
    std::vector<RealIndex> real;
    std::vector<LogicalIndex> logical; // in stored order
};

// The index sections of `def`, whose assembled bytes are `body` (readTableDefBytes). Raises
// Damaged for a section that passes the end of the definition, a logical index whose real index
// the table lacks, or a key column the table does not have. Reads each byte once.
IndexDefs readIndexDefs(Bytes body, const Format& format, std::uint16_t codePage, const TableDef& def);

} // namespace kova::jet
