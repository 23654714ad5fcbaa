#pragma once
// Access's expressions (defaults, validation rules, the parts of saved Select queries) in the SQL
// of a target, only where they keep their meaning there. The text is read as tokens ("..." and
// '...' strings, numbers, #dates#, bracketed and bare names, operators), each when the parser
// comes to it, and parsed with a bounded depth; cost is linear in the text's length whatever it
// holds, and memory a small multiple of it (the translation, kept as SqlText).
//
// What translates: comparisons (=, <>, <, <=, >, >=) of numeric fields and numbers, Between two
// numbers in order, In (numbers), Is [Not] Null, And, Or, Not over conditions, parentheses,
// Len() of a text field. What does not, and why:
//   - text compared with text: Access compares without regard to case, SQL does not;
//   - Like: Access's wildcards (*, ?, #, [...]) are not SQL's;
//   - #dates#, Date(), Now() and other functions: their values or meaning differ;
//   - Yes/No fields compared with values: Access's True is -1, the target's is 1 or TRUE;
//   - Currency, Decimal and date fields in SQLite: stored as text, compared as text there;
//   - arithmetic: Access's / divides whole numbers into fractions, + joins text;
//   - Between with its bounds in descending order: Access takes them in either order.
// A refusal says why in words for the report.

#include "convert/conversion_plan.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kova::convert {

// What a field named in an expression is to the translator.
struct ExpressionField {
    std::string qualifier; // the table or alias that names it in the target; empty for a bare name
    std::string name;      // in the target
    int type = 0;          // Field.Type
    Storage storage = Storage::Text;
};

// The field that `qualifier` (empty when the name stands alone) and `name` mean, as Access finds
// it without regard to case; none when there is no such field, or more than one.
using FieldLookup = std::function<std::optional<ExpressionField>(std::string_view qualifier, std::string_view name)>;

// SQL, or why there is none.
struct Translation {
    SqlText sql;
    std::string refused; // empty when `sql` holds the translation
    bool translated() const { return refused.empty(); }
};

// A validation rule as a condition. `field` is the field of a field's rule, the left operand of
// a comparison that has none (">=0" is [Field]>=0); none for a table's rule.
Translation translateRule(std::string_view rule, Dialect dialect, const FieldLookup& lookup,
                          const std::optional<ExpressionField>& field);

// A field's default as a literal of the field's type: a number, a string, or True/False/Yes/No
// (and -1/0) for a Yes/No field.
Translation translateDefault(std::string_view text, const ExpressionField& field, Dialect dialect);

// A table the SELECT of a saved query may name: its name in the database, in the target, and
// its fields.
struct QueryTable {
    std::string sourceName;
    std::string name;
    const Table* table = nullptr;
};
using TableLookup = std::function<std::optional<QueryTable>(std::string_view name)>;

// The SQL text of a saved Select query (as the engine rebuilds it: SELECT ... FROM ... [WHERE]
// [ORDER BY]) as a SELECT of the target: columns (each with a name of its own) of tables joined
// by inner or left joins on conditions that translate, a condition, an order by fields that are
// not text. Anything else (DISTINCTROW, TOP, GROUP BY, parameters, other queries, unions) is
// refused.
Translation translateSelect(std::string_view sql, Dialect dialect, const TableLookup& tables);

} // namespace kova::convert
