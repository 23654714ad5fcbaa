#pragma once
// The relationships between tables, from MSysRelationships: one row per pair of columns, the
// rows of one relationship sharing its name, flags, tables and column count, each row giving its
// pair's place in the key.
//
//   szRelationship        the relationship's name
//   grbit                 flags (kRelation* below)
//   ccolumn, icolumn      columns in the key; this pair's place among them, from 0
//   szObject, szColumn    the foreign table (the side that holds the key) and its column
//   szReferencedObject,   the primary ("one") table and its column
//   szReferencedColumn
//
// Access keeps relationships of its own between its system tables (MSysNavPaneGroups and
// others in Access 2007 and later files); they are read like any other and marked `system`.

#include "platform/jet/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::jet {

inline constexpr std::uint32_t kRelationUnique = 0x1;          // one-to-one
inline constexpr std::uint32_t kRelationDontEnforce = 0x2;     // no referential integrity
inline constexpr std::uint32_t kRelationUpdateCascade = 0x100;
inline constexpr std::uint32_t kRelationDeleteCascade = 0x1000;
inline constexpr std::uint32_t kRelationDeleteSetNull = 0x2000;
inline constexpr std::uint32_t kRelationLeft = 0x1000000;      // left outer join in new queries
inline constexpr std::uint32_t kRelationRight = 0x2000000;     // right outer join in new queries

struct RelationshipRow {
    std::string name{};
    std::uint32_t flags = 0;
    std::int64_t columnCount = 0;
    std::int64_t position = 0;
    std::string foreignTable{};
    std::string foreignColumn{};
    std::string table{};
    std::string column{};
    std::string damage{}; // why the row's other values cannot be read; its relationship fails with it
};

// One relationship: its columns in key order. A relationship whose rows disagree, or leave a
// place in the key empty or filled twice, keeps its name and the reason in `error`, and no
// columns.
struct Relationship {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    std::string foreignTable;
    std::vector<std::string> foreignColumns;
    std::uint32_t flags = 0;
    bool system = false; // between Access's own tables (a name starting with "MSys")
    std::string error;
};

// The rows grouped by name, in the order of each name's first row. Linear in the rows (plus
// sorting each relationship's few rows).
std::vector<Relationship> groupRelationships(std::vector<RelationshipRow> rows);

// The rows of MSysRelationships, in stored order; none when the database has no such table. A
// row whose name reads but whose other values do not carries the reason in `damage`. Raises
// Error when the table cannot be read, or a row cannot be told apart by its name.
std::vector<RelationshipRow> readRelationshipRows(Database& db);

} // namespace kova::jet
