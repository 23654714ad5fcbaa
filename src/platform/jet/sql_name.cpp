/*
 * Writes a name into SQL text, adding brackets when it would not stand as a bare word.
 */
#include "platform/jet/sql_name.h"

namespace kova::jet {
namespace {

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
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "Order" matches
        // ORDER. The lengths are equal here, so name[i] stays in range.
        bool same = true;
        for (std::size_t i = 0; i < w.size() && same; ++i)
            same = (name[i] & ~0x20) == w[i];
        if (same)
            return true;
    }
    return false;
}

} // namespace

void appendSqlName(std::string& out, std::string_view name)
{
    if (name.find('[') != std::string_view::npos) {
        out += name;
        return;
    }
    // The empty test comes first because name[0] needs a character. Order, 2nd and an empty name
    // get brackets; Order_ID does not.
    bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && !keyword(name);
    // One space, punctuation mark or non-ASCII byte is enough to need brackets.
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

} // namespace kova::jet
