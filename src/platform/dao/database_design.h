#pragma once
// What a database holds beyond its tables: the relationships between them and the saved
// queries, read when asked (Database::relations, Database::queryDefs). A part that cannot be
// read leaves its error in its place; the rest is still given.

#include <cstdint>
#include <string>
#include <vector>

namespace kova::dao {

enum class JoinKind { Inner, LeftOuter, RightOuter };

// One relationship of MSysRelationships: the primary ("one") table and its fields, the foreign
// table and the fields that hold the key, in key order. Relationships that Access keeps between
// its own tables (MSysNavPaneGroups and others) are given too, marked `system`, as TableDefs
// gives the system tables: a window that wants only the user's hides them. A relationship
// whose rows disagree keeps its name, tables and flags and gives the reason in `error`, its
// fields empty.
struct Relation {
    std::string name;
    std::string table;
    std::vector<std::string> fields;
    std::string foreignTable;
    std::vector<std::string> foreignFields;
    bool enforced = false;
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool cascadeNull = false;
    bool oneToOne = false;
    JoinKind join = JoinKind::Inner;
    std::uint32_t attributes = 0; // the stored flags as they are
    bool system = false;          // between Access's own tables (names starting with "MSys")
    std::string error;
};

struct Relations {
    std::vector<Relation> relations; // by name, without regard to case
    std::string error; // why MSysRelationships could not be read; empty when it was
};

enum class QueryKind { Select, Union, Crosstab, MakeTable, Append, Update, Delete, DataDefinition, PassThrough };

// A saved query with its SQL rebuilt in Access's own dialect (pass-through and data-definition
// queries: their text as stored). A query whose rows cannot be read keeps its name and kind
// and gives the reason in `error`, its `sql` empty.
struct QueryDef {
    std::string name;
    QueryKind kind = QueryKind::Select;
    bool hidden = false; // names starting with "~": Access's own queries behind forms and controls
    std::string sql;
    std::string error;
};

// Rows of MSysQueries that no catalog entry claims are given as a query named after their
// ObjectId, with an error that says so: what the file holds is shown, not dropped.
struct QueryDefs {
    std::vector<QueryDef> queries; // by name without regard to case, as Access lists them
    std::string error;             // why MSysQueries could not be read at all; empty when it was
};

// "select", "union", "crosstab", "makeTable", "append", "update", "delete", "dataDefinition",
// "passThrough"
const char* queryKindName(QueryKind kind);

} // namespace kova::dao
