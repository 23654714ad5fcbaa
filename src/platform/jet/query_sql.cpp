#include "platform/jet/query_sql.h"

#include "platform/jet/error.h"

#include <algorithm>

#include <string_view>
#include <unordered_map>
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

// The words of the SQL grammar: a name that is one of them needs brackets.
bool keyword(std::string_view name)
{
    static constexpr std::string_view words[] = {
        "ALL", "ALTER", "AND", "AS", "ASC", "BETWEEN", "BY", "COLUMN", "CONSTRAINT", "CREATE", "DELETE", "DESC",
        "DISTINCT", "DISTINCTROW", "DROP", "EXISTS", "FROM", "GROUP", "HAVING", "IN", "INDEX", "INNER", "INSERT",
        "INTO", "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOT", "NULL", "ON", "OPTION", "OR", "ORDER", "OUTER",
        "OWNERACCESS", "PARAMETERS", "PERCENT", "PIVOT", "PRIMARY", "RIGHT", "SELECT", "SET", "TABLE", "TOP",
        "TRANSFORM", "UNION", "UPDATE", "VALUES", "WHERE", "WITH"};
    for (std::string_view w : words) {
        if (w.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < w.size() && same; ++i)
            same = (name[i] & ~0x20) == w[i];
        if (same)
            return true;
    }
    return false;
}

// A name as Access writes it in SQL: as it is when it is a plain word, else in brackets. Names
// of objects cannot hold brackets: one that does is SQL text already, and stays as it is.
void appendName(std::string& out, std::string_view name)
{
    if (name.find('[') != std::string_view::npos) {
        out += name;
        return;
    }
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && !keyword(name);
    for (char c : name)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (plain) {
        out += name;
    } else {
        out += '[';
        out += name;
        out += ']';
    }
}

// The keyword of a parameter's data type, by the engine's Field.Type codes (0: any value).
const char* parameterType(std::int64_t type)
{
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
    const QueryRow* type = nullptr;
    const QueryRow* options = nullptr;
    const QueryRow* remote = nullptr;
    const QueryRow* where = nullptr;
    const QueryRow* having = nullptr;
    std::vector<const QueryRow*> parameters, tables, columns, joins, groupBy, orderBy;
};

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
        default: bad("a row has the unknown attribute " + std::to_string(r.attribute));
        }
    }
    return p;
}

// The FROM list: the tables in their order, those that joins bring together standing as one
// item at the place of the first of them. A join tree is kept as nodes and written out once, so
// that nesting joins copies no text again.
class FromList {
public:
    explicit FromList(const Parts& p)
    {
        for (const QueryRow* t : p.tables) {
            const int node = add(Node{.table = t});
            const std::string& key = t->name2.empty() ? t->name1 : t->name2;
            byName_.try_emplace(folded(key), node);
            items_.push_back(node);
            placeOf_.push_back(static_cast<int>(items_.size()) - 1);
        }
        for (const QueryRow* j : p.joins)
            join(*j);
    }

    bool empty() const { return nodes_.empty(); }

    void write(std::string& out) const
    {
        bool first = true;
        for (int item : items_) {
            if (item < 0)
                continue;
            if (!first)
                out += ", ";
            first = false;
            writeNode(out, item);
        }
    }

private:
    struct Node {
        const QueryRow* table = nullptr; // a table; else a join of `left` and `right`
        int left = -1, right = -1;
        std::int64_t kind = 0;
        std::vector<const QueryRow*> conditions{};
        int parent = -1; // the join that holds this node
    };

    int add(Node n)
    {
        nodes_.push_back(std::move(n));
        return static_cast<int>(nodes_.size()) - 1;
    }

    // The outermost join that holds the node (with path halving, so that finding stays cheap).
    int top(int node)
    {
        while (nodes_[node].parent >= 0) {
            const int parent = nodes_[node].parent;
            if (nodes_[parent].parent >= 0)
                nodes_[node].parent = nodes_[parent].parent;
            node = nodes_[node].parent;
        }
        return node;
    }

    // Access compares names without regard to case.
    static std::string folded(std::string_view name)
    {
        std::string out(name);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    int find(const std::string& name) const
    {
        auto it = byName_.find(folded(name));
        if (it == byName_.end())
            bad("a join names the table '" + name + "', which the query does not list");
        return it->second;
    }

    void join(const QueryRow& row)
    {
        if (row.flag != kJoinInner && row.flag != kJoinLeft && row.flag != kJoinRight)
            bad("the join of '" + row.name1 + "' and '" + row.name2 + "' has the unknown kind " +
                std::to_string(row.flag));
        const int left = top(find(row.name1));
        const int right = top(find(row.name2));
        if (left == right) {
            // Another condition between tables already joined: it belongs to the join that holds both.
            Node& holder = nodes_[left];
            if (holder.table)
                bad("a join joins the table '" + row.name1 + "' with itself");
            if (holder.kind != row.flag)
                bad("the joins of '" + row.name1 + "' and '" + row.name2 + "' are of different kinds");
            holder.conditions.push_back(&row);
            return;
        }
        const int node = add(Node{.left = left, .right = right, .kind = row.flag, .conditions = {&row}});
        nodes_[left].parent = node;
        nodes_[right].parent = node;
        const int leftPlace = placeOf(left), rightPlace = placeOf(right);
        const int place = std::min(leftPlace, rightPlace);
        items_[static_cast<std::size_t>(leftPlace + rightPlace - place)] = -1;
        items_[static_cast<std::size_t>(place)] = node;
        placeOf_.resize(nodes_.size(), -1);
        placeOf_[static_cast<std::size_t>(node)] = place;
    }

    int placeOf(int node) const { return placeOf_[static_cast<std::size_t>(node)]; }

    static void writeTable(std::string& out, const QueryRow& t)
    {
        if (t.name1.empty() && !t.expression.empty()) {
            out += '(';
            out += t.expression;
            out += ')';
        } else {
            appendName(out, t.name1);
        }
        if (!t.name2.empty()) {
            out += " AS ";
            appendName(out, t.name2);
        }
    }

    // Iterative, as joins may nest as deep as the rows go.
    void writeNode(std::string& out, int root) const
    {
        struct Step {
            int node;
            int stage;
            bool nested;
        };
        std::vector<Step> stack{{root, 0, false}};
        while (!stack.empty()) {
            const Step step = stack.back();
            const Node& n = nodes_[static_cast<std::size_t>(step.node)];
            if (n.table) {
                writeTable(out, *n.table);
                stack.pop_back();
                continue;
            }
            stack.back().stage++;
            if (step.stage == 0) {
                if (step.nested)
                    out += '(';
                stack.push_back({n.left, 0, true});
            } else if (step.stage == 1) {
                out += n.kind == kJoinLeft ? " LEFT JOIN " : n.kind == kJoinRight ? " RIGHT JOIN " : " INNER JOIN ";
                stack.push_back({n.right, 0, true});
            } else {
                out += " ON ";
                if (n.conditions.size() == 1) {
                    out += n.conditions.front()->expression;
                } else {
                    // Access writes the conditions of one join last row first.
                    for (std::size_t i = n.conditions.size(); i-- > 0;) {
                        out += '(';
                        out += n.conditions[i]->expression;
                        out += i ? ") AND " : ")";
                    }
                }
                if (step.nested)
                    out += ')';
                stack.pop_back();
            }
        }
    }

    std::vector<Node> nodes_;
    std::vector<int> items_;   // the FROM list's items by place; -1 where an item joined another
    std::vector<int> placeOf_; // by node: its place in items_ while it stands there
    std::unordered_map<std::string, int> byName_;
};

void appendList(std::string& out, const std::vector<const QueryRow*>& rows, bool aliases)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i)
            out += ", ";
        out += rows[i]->expression;
        if (aliases && !rows[i]->name1.empty()) {
            out += " AS ";
            appendName(out, rows[i]->name1);
        }
    }
}

// What follows SELECT: DISTINCT or DISTINCTROW, TOP n [PERCENT], then "*" when all fields are
// given, then the columns.
void appendSelection(std::string& out, const Parts& p, const std::vector<const QueryRow*>& columns)
{
    const std::int64_t options = p.options ? p.options->flag : 0;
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

void appendFrom(std::string& out, const Parts& p, const FromList& from)
{
    if (from.empty())
        return;
    out += "\nFROM ";
    from.write(out);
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
    out += '\n';
    out += keyword;
    out += row->expression;
}

void appendGroupBy(std::string& out, const Parts& p, bool crosstab)
{
    bool first = true;
    for (const QueryRow* g : p.groupBy) {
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
        if (p.orderBy[i]->name1 == "D" || p.orderBy[i]->name1 == "d")
            out += " DESC";
    }
}

void appendEnd(std::string& out, const Parts& p)
{
    if (p.options && (p.options->flag & kOptionOwnerAccess))
        out += "\nWITH OWNERACCESS OPTION";
    out += ';';
}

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
            appendName(out, r.name1);
        out += ' ';
        out += type;
    }
    out += ";\n";
}

// The text of a data-definition or pass-through query as stored, without the zero characters
// that may end it.
std::string storedText(const Parts& p)
{
    std::string text = p.type->expression;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::string unionSql(const Parts& p)
{
    if (p.tables.size() < 2)
        bad("the union has fewer than two parts");
    const std::int64_t options = p.options ? p.options->flag : 0;
    const char* op = (options & kOptionDistinct) ? "\nUNION " : "\nUNION ALL ";
    std::string out;
    appendParameters(out, p);
    for (std::size_t i = 0; i < p.tables.size(); ++i) {
        std::string_view part = p.tables[i]->expression;
        while (!part.empty() && (part.back() == '\n' || part.back() == '\r' || part.back() == ' '))
            part.remove_suffix(1);
        if (i)
            out += op;
        out += part;
    }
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
    appendSelection(out, p, headings);
    appendFrom(out, p, FromList(p));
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
    for (const QueryRow& r : rows)
        if (r.attribute == kType)
            once(type, r, "type");
    return type ? static_cast<int>(type->flag) : kQuerySelect;
}

std::string querySql(std::span<const QueryRow> rows)
{
    const Parts p = sortRows(rows);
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

    const FromList from(p);
    std::string out;
    appendParameters(out, p);
    if (type == kQueryUpdate) {
        out += "UPDATE ";
        from.write(out);
        for (std::size_t i = 0; i < p.columns.size(); ++i) {
            out += i ? ", " : "\nSET ";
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
        appendName(out, p.type->name1);
        bool first = true;
        for (const QueryRow* c : p.columns) {
            if (c->name2.empty())
                continue;
            out += first ? " (" : ", ";
            first = false;
            appendName(out, c->name2);
        }
        if (!first)
            out += ')';
        out += '\n';
    }
    out += type == kQueryDelete ? "DELETE " : "SELECT ";
    appendSelection(out, p, p.columns);
    if (type == kQueryMakeTable) {
        out += " INTO ";
        appendName(out, p.type->name1);
    }
    appendFrom(out, p, from);
    appendClause(out, "WHERE ", p.where);
    appendGroupBy(out, p, false);
    appendClause(out, "HAVING ", p.having);
    appendOrderBy(out, p);
    appendEnd(out, p);
    return out;
}

} // namespace kova::jet
