#pragma once
// What a conversion creates and loads, decided from the database and the target's dialect: the
// user tables with their fields in Access's order, keys, indexes, the enforced relationships as
// foreign keys, defaults and validation rules that have an SQL form of the same meaning, the
// saved queries (as views where they translate) and the properties kept as text. Names are kept
// as they are; a name that would equal another in the target without regard to case, that the
// target keeps for itself or that is too long for it, is renamed and the rename reported.

#include "platform/dao/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kova::convert {

// The target's SQL, which decides the limits of its names and what translates into it.
enum class Dialect { Sqlite, Postgres };

// SQL made from Access's own text (a default, a validation rule, a saved query) as tokens that a
// target writes out in its dialect: words as they stand, names and text quoted by the target's
// client library. A word is always one of the translator's own constants, never text taken from
// the database.
struct SqlToken {
    enum class Kind : std::uint8_t {
        Word,   // keyword, operator or punctuation: SELECT, >=, (, ,
        Name,   // an identifier, as named in the target
        Text,   // a string literal
        Number, // a numeric literal, checked to be digits with an optional sign, point and exponent
    };
    Kind kind = Kind::Word;
    std::string text;
};

// Tokens in order, kept in one string (each token's kind, the length of its text in 7-bit groups,
// the text), so that a long translation takes little more than its text: a token of its own
// would take 40 bytes, for a text of one or two. Read by iterating, which gives each token.
class SqlText {
public:
    class Iterator {
    public:
        using value_type = SqlToken;
        using difference_type = std::ptrdiff_t;
        SqlToken operator*() const;
        Iterator& operator++();
        bool operator==(const Iterator&) const = default;

    private:
        friend class SqlText;
        Iterator(const std::string* bytes, std::size_t place) : bytes_(bytes), place_(place) {}
        const std::string* bytes_ = nullptr;
        std::size_t place_ = 0;
    };

    void push_back(const SqlToken& token);
    void append(const SqlText& more) { bytes_ += more.bytes_; }
    bool empty() const { return bytes_.empty(); }
    void clear() { bytes_.clear(); }
    Iterator begin() const { return {&bytes_, 0}; }
    Iterator end() const { return {&bytes_, bytes_.size()}; }
    bool operator==(const SqlText&) const = default;

private:
    std::string bytes_;
};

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
    int precision = 0;   // Decimal: digits in all
    int scale = 0;       // Decimal: digits after the point
    SqlText defaultValue; // empty without a default that translates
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

// A validation rule with an SQL form of the same meaning, as a CHECK constraint.
struct Check {
    std::string name;      // the constraint's, unique in its table
    std::string rule;      // Access's text, for the report
    SqlText condition;
};

// A table that holds the elements of an attachment or multi-value field, one row per element,
// keyed to the record that holds them.
struct ElementsOf {
    int table = 0;  // the record's table: position in Plan::tables (before this one)
    int column = 0; // the field: position in that table's columns
};

struct Table {
    std::string name;       // in the target
    std::string sourceName; // in the database; for a table of elements "table.field", for the report
    // The database's table whose records these are, found by its place and not its name, which a
    // crafted catalog may give to several tables; none for a table of elements.
    dao::TableDef* definition = nullptr;
    std::vector<Column> columns;   // in Access's order
    std::vector<int> primaryKey;   // column positions in key order; empty without one
    std::vector<bool> primaryKeyDescending;
    std::vector<Index> indexes;
    std::vector<ForeignKey> foreignKeys;
    std::vector<Check> checks;
    std::optional<ElementsOf> elementsOf; // for a table of elements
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

// A saved query whose SQL translates without change of meaning, as a view.
struct View {
    std::string name;  // in the target (tables and views share one name space)
    std::string query; // the query's name in the database
    SqlText select;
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
    std::vector<View> views;
    std::vector<KeptProperty> properties;
    std::vector<Rename> renames;
    std::vector<NotKept> notKept;
};

// PostgreSQL cuts longer names to this many bytes (NAMEDATALEN - 1).
inline constexpr std::size_t kPostgresNameBytes = 63;

// The tables that the target keeps for the database's saved queries and kept properties.
inline constexpr const char* kQueriesTable = "access_queries";
inline constexpr const char* kPropertiesTable = "access_properties";

// The plan for `database` into a target of `dialect`; with `only`, for those tables alone (names
// without regard to case, as Access compares them). Raises dao::DaoError when a table's definition
// cannot be read or `only` names a table that the database does not have. With `salvage` (for the
// records of a salvage read, `database` its design), a table whose definition cannot be read and
// a linked table (whose file a salvage does not read) are left out and reported instead.
Plan planConversion(dao::Database& database, const std::optional<std::vector<std::string>>& only,
                    Dialect dialect = Dialect::Sqlite, bool salvage = false);

} // namespace kova::convert
