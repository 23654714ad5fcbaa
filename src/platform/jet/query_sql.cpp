/*
 * Rebuilds a query's SQL in two steps: sortRows files the rows by attribute, then querySql picks a
 * form by the query's type and appends the clauses to one string in the order the dialect expects.
 * Data-definition and pass-through queries return their stored text, unions and crosstabs have
 * builders of their own, and the remaining types share the tail of querySql. The append helpers
 * write nothing when their rows are absent, so callers need not test for them. The sorted parts
 * hold pointers into the caller's rows, which must stay in place until the text is built.
 */
#include "platform/jet/query_sql.h"

#include "platform/jet/error.h"
#include "platform/jet/query_from.h"
#include "platform/jet/sql_name.h"

#include <string_view>
#include <vector>

namespace kova::jet {
namespace {

constexpr std::int64_t kStart = 0, kType = 1, kParameter = 2, kOptions = 3, kRemote = 4, kTable = 5, kColumn = 6,
                       kJoin = 7, kWhere = 8, kGroupBy = 9, kHaving = 10, kOrderBy = 11, kEnd = 255;

// Crosstab column and grouping flags.
constexpr std::int64_t kCrosstabValue = 0, kCrosstabPivot = 1;

[[noreturn]] void bad(const std::string& what)
{
    throw Error(ErrorKind::Damaged, what);
}


// The keyword of a parameter's data type, by the engine's Field.Type codes (0: any value).
const char* parameterType(std::int64_t type)
{
    // Codes without a keyword give null, which appendParameters turns into an error naming the
    // parameter.
    switch (type) {
    case 0: return "Value";
    case 1: return "Bit";
    case 2: return "Byte";
    case 3: return "Short";
    case 4: return "Long";
    case 5: return "Currency";
    case 6: return "IEEESingle";
    case 7: return "IEEEDouble";
    case 8: return "DateTime";
    case 9: return "Binary";
    case 10: return "Text";
    case 11: return "LongBinary";
    case 12: return "Memo";
    case 15: return "Guid";
    case 16: return "BigInt";
    case 20: return "Decimal";
    default: return nullptr;
    }
}

// The rows of one query sorted by what they hold, in their order.
struct Parts {
    // These stay null when the query has no such row; once fills them and refuses a second row.
    // The lists may hold several rows and keep their stored order, which becomes the order in the
    // SQL.
    const QueryRow* type = nullptr;
    const QueryRow* options = nullptr;
    const QueryRow* remote = nullptr;
    const QueryRow* where = nullptr;
    const QueryRow* having = nullptr;
    std::vector<const QueryRow*> parameters, tables, columns, joins, groupBy, orderBy;
};

// The slot itself serves as the "already seen" mark, so it must start out null. `what` goes into
// the message and names the kind of row.
void once(const QueryRow*& slot, const QueryRow& row, const char* what)
{
    if (slot)
        bad(std::string("the query has two ") + what + " rows");
    slot = &row;
}

Parts sortRows(std::span<const QueryRow> rows)
{
    Parts p;
    for (const QueryRow& r : rows) {
        switch (r.attribute) {
        case kStart:
        case kEnd: break;
        case kType: once(p.type, r, "type"); break;
        case kParameter: p.parameters.push_back(&r); break;
        case kOptions: once(p.options, r, "option"); break;
        case kRemote: once(p.remote, r, "database"); break;
        case kTable: p.tables.push_back(&r); break;
        case kColumn: p.columns.push_back(&r); break;
        case kJoin: p.joins.push_back(&r); break;
        case kWhere: once(p.where, r, "WHERE"); break;
        case kGroupBy: p.groupBy.push_back(&r); break;
        case kHaving: once(p.having, r, "HAVING"); break;
        case kOrderBy: p.orderBy.push_back(&r); break;
        // Rows are sorted before the type is looked at, so an unknown attribute is refused even
        // for a query whose text is stored whole.
        default: bad("a row has the unknown attribute " + std::to_string(r.attribute));
        }
    }
    return p;
}


void appendList(std::string& out, const std::vector<const QueryRow*>& rows, bool aliases)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i)
            out += ", ";
        out += rows[i]->expression;
        if (aliases && !rows[i]->name1.empty()) {
            out += " AS ";
            appendSqlName(out, rows[i]->name1);
        }
    }
}

// What follows SELECT: DISTINCT or DISTINCTROW, TOP n [PERCENT], then "*" when all fields are
// given, then the columns.
void appendSelection(std::string& out, const Parts& p, const std::vector<const QueryRow*>& columns)
{
    // Without an option row no option is set, so the branches below that read p.options run only
    // when it is there.
    const std::int64_t options = p.options ? p.options->flag : 0;
    // DISTINCT wins when both bits are set. Flags 0x12 with a Name1 of 5 give "DISTINCT TOP 5 ",
    // and 0x30 gives "TOP 5 PERCENT ".
    if (options & kOptionDistinct)
        out += "DISTINCT ";
    else if (options & kOptionDistinctRow)
        out += "DISTINCTROW ";
    if (options & kOptionTop) {
        out += "TOP ";
        out += p.options->name1;
        out += (options & kOptionPercent) ? " PERCENT " : " ";
    }
    if (options & kOptionSelectStar) {
        out += '*';
        if (!columns.empty())
            out += ", ";
    }
    appendList(out, columns, true);
}

void appendFrom(std::string& out, const Parts& p)
{
    // A query may select plain expressions without a table. The IN clause belongs to FROM and is
    // dropped along with it.
    if (p.tables.empty())
        return;
    out += "\nFROM ";
    appendFromList(out, p.tables, p.joins);
    // The connect text follows the quoted path directly, as in IN 'path'[connect]; the brackets
    // appear only when there is such text.
    if (p.remote) {
        out += " IN '";
        out += p.remote->name1;
        out += '\'';
        if (!p.remote->expression.empty()) {
            out += "[";
            out += p.remote->expression;
            out += ']';
        }
    }
}

void appendClause(std::string& out, const char* keyword, const QueryRow* row)
{
    if (!row)
        return;
    // The clause brings its own line break, while the space after the keyword has to be part of
    // `keyword`.
    out += '\n';
    out += keyword;
    out += row->expression;
}

void appendGroupBy(std::string& out, const Parts& p, bool crosstab)
{
    bool first = true;
    for (const QueryRow* g : p.groupBy) {
        // The column heading's grouping is left out because crosstabSql writes that expression
        // after PIVOT. As the skipped row can be the first one, the keyword depends on `first` and
        // not on the row's index.
        if (crosstab && g->flag == kCrosstabPivot)
            continue;
        out += first ? "\nGROUP BY " : ", ";
        first = false;
        out += g->expression;
    }
}

void appendOrderBy(std::string& out, const Parts& p)
{
    for (std::size_t i = 0; i < p.orderBy.size(); ++i) {
        out += i ? ", " : "\nORDER BY ";
        out += p.orderBy[i]->expression;
        // Any other Name1, the empty one included, leaves the default ascending order.
        if (p.orderBy[i]->name1 == "D" || p.orderBy[i]->name1 == "d")
            out += " DESC";
    }
}

// Closes each statement built here; the stored text of data-definition and pass-through queries
// does not come through this.
void appendEnd(std::string& out, const Parts& p)
{
    if (p.options && (p.options->flag & kOptionOwnerAccess))
        out += "\nWITH OWNERACCESS OPTION";
    out += ';';
}

// The declaration is a statement of its own, ending in a semicolon ahead of the query proper. One
// parameter Forms!Orders!Day of type 8 gives "PARAMETERS Forms!Orders!Day DateTime;" and a line
// break.
void appendParameters(std::string& out, const Parts& p)
{
    if (p.parameters.empty())
        return;
    out += "PARAMETERS ";
    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        const QueryRow& r = *p.parameters[i];
        const char* type = parameterType(r.flag);
        if (!type)
            bad("the parameter '" + r.name1 + "' has the unknown type " + std::to_string(r.flag));
        if (i)
            out += ", ";
        // A reference to a control (Forms!Orders!Day) stays a reference, not one name.
        if (r.name1.find('!') != std::string::npos)
            out += r.name1;
        else
            appendSqlName(out, r.name1);
        out += ' ';
        out += type;
    }
    out += ";\n";
}

// The text of a data-definition or pass-through query as stored, without the zero characters
// that may end it.
std::string storedText(const Parts& p)
{
    // p.type is set here: without a type row the query counts as a select and does not reach this
    // function.
    std::string text = p.type->expression;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::string unionSql(const Parts& p)
{
    // A union's parts are whole SELECT texts held in its table rows, so p.tables is not a FROM
    // list here and appendFromList is not used.
    if (p.tables.size() < 2)
        bad("the union has fewer than two parts");
    const std::int64_t options = p.options ? p.options->flag : 0;
    // One operator serves between all parts. Only the DISTINCT bit makes it UNION; with no option
    // row it is UNION ALL.
    const char* op = (options & kOptionDistinct) ? "\nUNION " : "\nUNION ALL ";
    std::string out;
    appendParameters(out, p);
    for (std::size_t i = 0; i < p.tables.size(); ++i) {
        std::string_view part = p.tables[i]->expression;
        // Trailing blanks and line ends are cut because the operator starts with its own line
        // break. The view shortens without changing the row's text.
        while (!part.empty() && (part.back() == '\n' || part.back() == '\r' || part.back() == ' '))
            part.remove_suffix(1);
        if (i)
            out += op;
        out += part;
    }
    // Written once after the last part, so it orders the whole union.
    appendOrderBy(out, p);
    appendEnd(out, p);
    return out;
}

std::string crosstabSql(const Parts& p)
{
    const QueryRow* value = nullptr;
    const QueryRow* pivot = nullptr;
    std::vector<const QueryRow*> headings;
    for (const QueryRow* c : p.columns) {
        // Exactly one value and one column heading are needed, since TRANSFORM and PIVOT each take
        // one; once refuses a second and the test below a missing one. A column with any other
        // flag counts as a row heading.
        if (c->flag == kCrosstabValue)
            once(value, *c, "crosstab value");
        else if (c->flag == kCrosstabPivot)
            once(pivot, *c, "column heading");
        else
            headings.push_back(c);
    }
    if (!value || !pivot)
        bad(value ? "the crosstab has no column heading" : "the crosstab has no value");
    std::string out;
    appendParameters(out, p);
    out += "TRANSFORM ";
    appendList(out, {value}, true);
    out += "\nSELECT ";
    // Only the row headings are selected: the value already stands in TRANSFORM, and the column
    // heading follows in PIVOT, which must come after ORDER BY.
    appendSelection(out, p, headings);
    appendFrom(out, p);
    appendClause(out, "WHERE ", p.where);
    appendGroupBy(out, p, true);
    appendClause(out, "HAVING ", p.having);
    appendOrderBy(out, p);
    out += "\nPIVOT ";
    out += pivot->expression;
    appendEnd(out, p);
    return out;
}

} // namespace

int queryType(std::span<const QueryRow> rows)
{
    const QueryRow* type = nullptr;
    // Looks at type rows alone, so it can answer for rows that querySql would refuse. A type
    // number that is not known is returned as it is.
    for (const QueryRow& r : rows)
        if (r.attribute == kType)
            once(type, r, "type");
    return type ? static_cast<int>(type->flag) : kQuerySelect;
}

std::string querySql(std::span<const QueryRow> rows)
{
    const Parts p = sortRows(rows);
    // The types that pass this switch with `break` are the ones built below. Any of them but a
    // select implies a type row, so p.type may be read for the target table of an append or
    // make-table query.
    const std::int64_t type = p.type ? p.type->flag : kQuerySelect;
    switch (type) {
    case kQueryDataDefinition:
    case kQueryPassThrough: return storedText(p);
    case kQueryUnion: return unionSql(p);
    case kQueryCrosstab: return crosstabSql(p);
    case kQuerySelect:
    case kQueryMakeTable:
    case kQueryAppend:
    case kQueryUpdate:
    case kQueryDelete: break;
    default: bad("the query has the unknown type " + std::to_string(type));
    }

    std::string out;
    appendParameters(out, p);
    if (type == kQueryUpdate) {
        out += "UPDATE ";
        // An update lists its tables and joins before SET and has no FROM, so the list is written
        // directly rather than through appendFrom.
        appendFromList(out, p.tables, p.joins);
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            out += i ? ", " : "\nSET ";
            // The field is written as stored, whereas an append passes its field names through
            // appendSqlName. Two columns give "SET a = 1, b = 2".
            out += p.columns[i]->name2;
            out += " = ";
            out += p.columns[i]->expression;
        }
        appendClause(out, "WHERE ", p.where);
        appendEnd(out, p);
        return out;
    }
    if (type == kQueryAppend) {
        out += "INSERT INTO ";
        appendSqlName(out, p.type->name1);
        bool first = true;
        for (const QueryRow* c : p.columns) {
            // A column without a target field is left out of the parenthesised list, though the
            // SELECT below still writes it. If no column names a field, no parentheses are written
            // at all.
            if (c->name2.empty())
                continue;
            out += first ? " (" : ", ";
            first = false;
            appendSqlName(out, c->name2);
        }
        if (!first)
            out += ')';
        out += '\n';
    }
    // An append goes on here with the SELECT that supplies its records, on the line after INSERT
    // INTO.
    out += type == kQueryDelete ? "DELETE " : "SELECT ";
    appendSelection(out, p, p.columns);
    // INTO has to stand between the selected columns and FROM, so it cannot be written earlier
    // with the append's target.
    if (type == kQueryMakeTable) {
        out += " INTO ";
        appendSqlName(out, p.type->name1);
    }
    appendFrom(out, p);
    appendClause(out, "WHERE ", p.where);
    appendGroupBy(out, p, false);
    appendClause(out, "HAVING ", p.having);
    appendOrderBy(out, p);
    appendEnd(out, p);
    return out;
}

} // namespace kova::jet
