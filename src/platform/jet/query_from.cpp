/*
 * Builds the FROM list as a forest: each table row becomes a leaf, and each join row either puts a
 * new node above two separate trees or adds its condition to the tree that already holds both
 * tables. items_ keeps the trees in list order, and a joined tree takes the earlier of its two
 * places. Nodes refer to each other by index, since nodes_ may move as it grows, and they point at
 * the caller's rows, which must outlive the list. Writing happens after all joins are in, because
 * a later row can still change a tree.
 */
#include "platform/jet/query_from.h"

#include "platform/jet/error.h"
#include "platform/jet/query_sql.h"
#include "platform/jet/sql_name.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kova::jet {
namespace {

[[noreturn]] void bad(const std::string& what)
{
    throw Error(ErrorKind::Damaged, what);
}

// A join tree is kept as nodes and written out once, so that nesting joins copies no text again.
class FromList {
public:
    FromList(std::span<const QueryRow* const> tables, std::span<const QueryRow* const> joins)
    {
        // All tables are entered before the first join, so a join may name any of them. An alias
        // hides the table's own name as the key, and when two tables share a key the first one
        // keeps it. At this stage a table's node index equals its place.
        for (const QueryRow* t : tables) {
            const int node = add(Node{.table = t});
            const std::string& key = t->name2.empty() ? t->name1 : t->name2;
            byName_.try_emplace(folded(key), node);
            items_.push_back(node);
            placeOf_.push_back(static_cast<int>(items_.size()) - 1);
        }
        for (const QueryRow* j : joins)
            join(*j);
    }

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
        // Halving makes parent a shortcut that may skip joins in between. Output does not suffer,
        // because writeNode follows left and right, which are not changed here.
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
        // Only ASCII letters are folded; other bytes, such as those of accented letters, must
        // match exactly.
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
            // The shared top is still a bare table, so both names led to the same unjoined table
            // and there is no join to take the condition.
            if (holder.table)
                bad("a join joins the table '" + row.name1 + "' with itself");
            if (holder.kind != row.flag)
                bad("the joins of '" + row.name1 + "' and '" + row.name2 + "' are of different kinds");
            holder.conditions.push_back(&row);
            return;
        }
        // left and right are tops, so each tree hangs whole under the new node, and nesting
        // follows the order of the join rows.
        const int node = add(Node{.left = left, .right = right, .kind = row.flag, .conditions = {&row}});
        nodes_[left].parent = node;
        nodes_[right].parent = node;
        const int leftPlace = placeOf(left), rightPlace = placeOf(right);
        const int place = std::min(leftPlace, rightPlace);
        // The sum less the smaller place is the larger one. With tables A, B, C at places 0, 1, 2,
        // joining B to C clears place 1 + 2 - 1 = 2 and puts the new node at 1; joining A to B
        // then gives items 4, -1, -1. Places are blanked rather than erased, so the other entries
        // of placeOf_ stay right.
        items_[static_cast<std::size_t>(leftPlace + rightPlace - place)] = -1;
        items_[static_cast<std::size_t>(place)] = node;
        // Keeps placeOf_ as long as nodes_. The two joined nodes keep outdated places, which are
        // not asked for again because top no longer returns them.
        placeOf_.resize(nodes_.size(), -1);
        placeOf_[static_cast<std::size_t>(node)] = place;
    }

    int placeOf(int node) const { return placeOf_[static_cast<std::size_t>(node)]; }

    static void writeTable(std::string& out, const QueryRow& t)
    {
        // Without a name the row is a subquery, which needs parentheses to stand as a table.
        if (t.name1.empty() && !t.expression.empty()) {
            out += '(';
            out += t.expression;
            out += ')';
        } else {
            appendSqlName(out, t.name1);
        }
        if (!t.name2.empty()) {
            out += " AS ";
            appendSqlName(out, t.name2);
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
            // Copied, not referenced, as the pushes below may move the stack's storage.
            const Step step = stack.back();
            const Node& n = nodes_[static_cast<std::size_t>(step.node)];
            if (n.table) {
                writeTable(out, *n.table);
                stack.pop_back();
                continue;
            }
            // Raised before a child is pushed, while back() is still this join; when the child is
            // done, the join resumes at its next stage: left side, right side, condition.
            stack.back().stage++;
            if (step.stage == 0) {
                // Only a join inside another gets parentheses. Tables A, B, C with B joined to C
                // and then A to B come out as A INNER JOIN (B INNER JOIN C ON ...) ON ...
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
                        // Index 0 is written last and so has no AND after it: conditions c0, c1,
                        // c2 give (c2) AND (c1) AND (c0).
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

} // namespace

void appendFromList(std::string& out, std::span<const QueryRow* const> tables, std::span<const QueryRow* const> joins)
{
    FromList(tables, joins).write(out);
}

} // namespace kova::jet
