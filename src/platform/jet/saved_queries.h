#pragma once
// The saved queries: their catalog entries (Type 5) and their designs in MSysQueries, one row
// per part of a design, the rows of one query sharing its catalog Id as ObjectId and put in
// order by their Order bytes.
//
//   ObjectId    the query's catalog Id
//   Attribute   what the row holds (query_sql.h)
//   Order       the row's place among its query's rows (bytes, compared as unsigned)
//   Name1, Name2, Expression, Flag   the row's values; their meaning depends on the attribute

#include "platform/jet/catalog.h"
#include "platform/jet/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kova::jet {

struct QueryRow {
    std::int32_t objectId = 0;
    std::int64_t attribute = 0;
    std::vector<std::uint8_t> order{};
    std::string name1{};
    std::string name2{};
    std::string expression{};
    std::int64_t flag = 0;
    std::string damage{}; // why the row's other values cannot be read; its query fails with it
};

// A saved query with its SQL rebuilt from its rows (query_sql.h). A query whose rows cannot make
// it keeps its name and the type its rows give, and the reason in `error`, its `sql` empty.
struct SavedQuery {
    std::string name;
    std::int32_t id = 0;
    int type = 1;        // the type row's Flag (kQuery* in query_sql.h); 1 (select) without one
    bool hidden = false; // the name starts with "~": Access's own queries behind forms and controls
    std::string sql;
    std::string error;
};

// One query per catalog entry, in catalog order, then one per ObjectId of rows that no entry
// names (their name is that id, their error says so): rows that cannot be placed are reported,
// not lost. Linear in the rows' size (plus sorting them).
std::vector<SavedQuery> assembleQueries(const std::vector<QueryEntry>& entries, std::vector<QueryRow> rows);

// The rows of MSysQueries, in stored order; none when the database has no such table. A row
// whose ObjectId reads but whose other values do not carries the reason in `damage`. Raises
// Error when the table cannot be read, or a row cannot be told apart by its ObjectId.
std::vector<QueryRow> readQueryRows(Database& db);

} // namespace kova::jet
