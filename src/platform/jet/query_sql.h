#pragma once
// The SQL text of a saved query, rebuilt in Access's own dialect from its MSysQueries rows (in
// their order). What each attribute's row holds:
//
//   0    start of the design                 255  its end
//   1    type: Flag = kQuery* below; Name1 = the target table (make-table, append), or the
//        connect string (pass-through); Expression = the text of a data-definition or
//        pass-through query, as written
//   2    a parameter: Name1 its name, Flag its data type (the engine's Field.Type codes)
//   3    options: Flag = kOption* below; Name1 = n of TOP n
//   4    the database the tables are in (IN clause): Name1 its path, Expression its connect text
//   5    a table: Name1 its name, Name2 its alias; Expression a subquery (Name1 empty), or for a
//        union one of its parts
//   6    a column: Expression its value, Name1 its alias; Name2 the field an append fills or an
//        update sets; Flag in a crosstab: 0 the value, 1 the column heading, 2 a row heading
//   7    a join: Name1 and Name2 the tables (or aliases) it joins, Expression its condition,
//        Flag its kind (kJoin*); rows joining the same two tables add conditions
//   8    WHERE: Expression        9  GROUP BY: Expression (Flag 1 in a crosstab: the column heading)
//   10   HAVING: Expression       11 ORDER BY: Expression, Name1 "D" for descending
//
// Cost: every row's texts are copied once into the result, whatever the nesting of the joins.

#include "platform/jet/saved_queries.h"

#include <cstdint>
#include <span>
#include <string>

namespace kova::jet {

inline constexpr int kQuerySelect = 1;
inline constexpr int kQueryMakeTable = 2;
inline constexpr int kQueryAppend = 3;
inline constexpr int kQueryUpdate = 4;
inline constexpr int kQueryDelete = 5;
inline constexpr int kQueryCrosstab = 6;
inline constexpr int kQueryDataDefinition = 7;
inline constexpr int kQueryPassThrough = 8;
inline constexpr int kQueryUnion = 9;

inline constexpr std::int64_t kOptionSelectStar = 0x1; // all fields (in a union: UNION ALL)
inline constexpr std::int64_t kOptionDistinct = 0x2;   // in a union: UNION without ALL
inline constexpr std::int64_t kOptionOwnerAccess = 0x4;
inline constexpr std::int64_t kOptionDistinctRow = 0x8;
inline constexpr std::int64_t kOptionTop = 0x10;
inline constexpr std::int64_t kOptionPercent = 0x20;

inline constexpr std::int64_t kJoinInner = 1;
inline constexpr std::int64_t kJoinLeft = 2;
inline constexpr std::int64_t kJoinRight = 3;

// The query's type: the type row's Flag, kQuerySelect when it has none. Raises Damaged when it
// has more than one.
int queryType(std::span<const QueryRow> rows);

// The query's SQL text. Raises Damaged, saying which row is wrong, for rows that cannot make a
// query: an unknown attribute or type, a join naming a table the query does not list, a part
// given twice that a query has once.
std::string querySql(std::span<const QueryRow> rows);

} // namespace kova::jet
