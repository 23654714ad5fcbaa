#pragma once
// What a conversion creates and loads, decided from the database alone and the same for every
// target: the user tables with their fields in Access's order, keys, indexes, the enforced
// relationships as foreign keys, the saved queries and the properties kept as text. Names are
// kept as they are; a name that would equal another in the target without regard to case, or
// that the target keeps for itself, is renamed and the rename reported.

#include "platform/dao/database.h"

#include <optional>
#include <string>
#include <vector>

namespace kova::convert {

// How a column's values are stored: every value keeps all its digits in its storage class.
enum class Storage {
    Integer, // whole numbers, Yes/No as 0 and 1
    Real,    // Single and Double
    Decimal, // Currency and Decimal: exact decimal text
    Text,    // text, memo, dates in ISO 8601, GUIDs in braces
    Blob,    // binary
    Json,    // attachments, multi-value fields and append-only histories as JSON text
};

struct Column {
    std::string name;       // in the target
    std::string sourceName; // in the database
    int type = 0;           // Field.Type
    Storage storage = Storage::Text;
    bool notNull = false;
};

struct Index {
    std::string name; // in the target: "table.index", unique among the target's tables and indexes
    bool unique = false;
    std::vector<int> columns;      // positions in the table's columns, in key order
    std::vector<bool> descending;  // one per column
};

struct ForeignKey {
    std::string name;             // the relationship's
    std::vector<int> columns;     // in this (the referring) table
    int parentTable = 0;          // position in Plan::tables
    std::vector<int> parentColumns;
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool cascadeNull = false;     // on delete, the referring fields become Null
};

struct Table {
    std::string name;       // in the target
    std::string sourceName; // in the database
    std::vector<Column> columns;   // in Access's order
    std::vector<int> primaryKey;   // column positions in key order; empty without one
    std::vector<bool> primaryKeyDescending;
    std::vector<Index> indexes;
    std::vector<ForeignKey> foreignKeys;
};

// A text property kept in the side table: the table's own (field empty) or a field's.
struct KeptProperty {
    std::string table;    // target name
    std::string field;    // target name, empty for the table's
    std::string property; // Description, DefaultValue, ValidationRule, ValidationText
    std::string value;
};

struct SavedQuery {
    std::string name;
    std::string kind;
    std::string sql;
};

struct Rename {
    std::string what; // "table", "field of table T", "index"
    std::string from;
    std::string to;
    std::string reason;
};

// Something of the database that the target does not get, or not exactly, and why.
struct NotKept {
    std::string what;
    std::string reason;
};

struct Plan {
    std::vector<Table> tables;
    std::vector<SavedQuery> queries;
    std::vector<KeptProperty> properties;
    std::vector<Rename> renames;
    std::vector<NotKept> notKept;
};

// The tables that the target keeps for the database's saved queries and kept properties.
inline constexpr const char* kQueriesTable = "access_queries";
inline constexpr const char* kPropertiesTable = "access_properties";

// The plan for `database`; with `only`, for those tables alone (names without regard to case,
// as Access compares them). Raises dao::DaoError when a table's definition cannot be read or
// `only` names a table that the database does not have.
Plan planConversion(dao::Database& database, const std::optional<std::vector<std::string>>& only);

} // namespace kova::convert
