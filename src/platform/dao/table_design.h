#pragma once
// The design of one table as Access's design view shows it: its fields with their properties,
// the table's own properties, and its indexes. Read when asked (TableDef::design), never kept
// for every table of a large catalog. A part that cannot be read (a damaged property blob, a
// damaged index section) leaves its error in its place; the rest of the design is still given.

#include "platform/jet/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::dao {

// One property as the catalog's property blob stores it; expressions and texts are the raw
// stored text, unchanged.
struct Property {
    std::string name;
    jet::Value value;
};
using Properties = std::vector<Property>;

// The value of the property `name` (compared without regard to case, as Access names them), or
// null when none is stored. Values keep their stored data type: Required and AllowZeroLength are
// bool, DecimalPlaces and TextFormat std::uint8_t, DefaultValue, ValidationRule, ValidationText,
// Description, Caption, Format, InputMask and Expression std::string, ResultType std::uint8_t
// (the stored column type code).
const jet::Value* findProperty(const Properties& properties, std::string_view name);

enum class AutoNumber { None, Increment, Random, ReplicationId };

struct FieldDesign {
    std::string name;
    int columnNumber = 0;  // the stored column number: the order of creation, deleted ones counted
    int type = 0;          // Field.Type (field_type.h)
    int size = 0;          // Text: characters; Binary and fixed-size types: bytes (Decimal 16);
                           // Memo, OLE, complex: 0. A calculated field: that of its result type
    int precision = 0;     // Decimal only
    int scale = 0;         // Decimal only
    bool required = false; // the Required property
    AutoNumber autoNumber = AutoNumber::None; // Random: an incrementing Long whose DefaultValue is GenUniqueID()
    bool hyperlink = false; // a Memo with the hyperlink flag
    bool richText = false;  // the TextFormat property is 1
    std::string expression; // of a calculated field, as stored
    int resultType = 0;     // of a calculated field: the Field.Type of its result
    Properties properties;  // every stored property of the field, in stored order
};

struct IndexColumn {
    std::string name;
    bool descending = false;
};

// What a foreign-key index refers to, with its relationship's rules. Both tables of an enforced
// relationship hold such an index, each referring to the other's.
struct IndexReference {
    std::string table;         // empty when no table of the catalog has the definition it names
    std::string index;         // empty when that table has no such index, or its indexes cannot be read
    bool primaryTable = false; // this index is on the relationship's primary ("one") table
    bool enforced = false;     // foreign-key indexes exist for enforced relationships only
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool cascadeNull = false;
};

// Flags and columns are those of the physical index that the index uses, which other indexes of
// the same columns may share.
struct IndexDesign {
    std::string name;
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
    std::vector<IndexColumn> columns; // in key order
    std::optional<IndexReference> references; // foreign-key indexes only
};

struct TableDesign {
    std::vector<FieldDesign> fields; // in the order of TableDef::fields
    Properties properties;           // the table's own (Description, ValidationRule, ...)
    std::string propertiesError;     // why the properties could not be read; empty when they were
    std::vector<IndexDesign> indexes; // by their numbers, the foreign-key indexes of relationships included
    std::string indexesError;        // why the indexes (none given), or what a foreign-key index refers to
                                     // (the indexes given), could not be read; empty when they were
};

} // namespace kova::dao
