/*
 * Parses a line-based text into a DatabaseDescription. Each line that is neither blank nor a
 * comment is handed to the link or the table parser, which cuts it up from left to right as string
 * views and copies what it keeps into strings. Problems inside a line are thrown as LineError, and
 * the reading loop adds the line number. Limits on names and column counts are not checked here
 * but in writeDatabase().
 */
#include "description_file.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kova::generator {
namespace {

// Lets the parsers report a problem without knowing the line number. readDescription() catches
// this type alone, so other exceptions pass through unchanged.
class LineError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result is a view into the argument and lives no longer than its text. Removing "\r" lets
// files with Windows line ends work, since getline() leaves that character in place.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Reads the whole text as one number, or throws. Integers may be hexadecimal: "0x10" gives 16. The
// prefix is removed by hand because from_chars() does not accept it.
template <typename Number>
Number number(std::string_view key, std::string_view text)
{
    Number value{};
    int base = 10;
    if constexpr (std::is_integral_v<Number>) {
        if (text.starts_with("0x") || text.starts_with("0X")) {
            text.remove_prefix(2);
            base = 16;
        }
    }
    const auto [end, error] = [&] {
        if constexpr (std::is_integral_v<Number>)
            return std::from_chars(text.data(), text.data() + text.size(), value, base);
        else
            return std::from_chars(text.data(), text.data() + text.size(), value);
    }();
    // The comparison with the end refuses trailing characters, as in "12x", and the error code
    // covers values too large for the type. A setting without a value arrives here as empty text
    // and is refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw LineError(std::string(key) + "=" + std::string(text) + " is not a valid number");
    return value;
}

ColumnDescription column(std::string_view text)
{
    static const std::map<std::string_view, ColumnKind> kinds = {
        {"yesno", ColumnKind::YesNo}, {"byte", ColumnKind::Byte},         {"integer", ColumnKind::Integer},
        {"long", ColumnKind::Long},   {"currency", ColumnKind::Currency}, {"single", ColumnKind::Single},
        {"double", ColumnKind::Double}, {"datetime", ColumnKind::DateTime}, {"text", ColumnKind::Text},
        {"memo", ColumnKind::Memo},   {"ole", ColumnKind::Ole},           {"guid", ColumnKind::Guid},
    };
    // Searching from the right lets a name contain colons: "a:b:long" is the column "a:b" of kind
    // long.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        throw LineError("column \"" + std::string(text) + "\" needs NAME:KIND");
    ColumnDescription column{std::string(trimmed(text.substr(0, colon))), ColumnKind::Text};
    std::string_view kind = trimmed(text.substr(colon + 1));
    if (kind.starts_with("text(") && kind.ends_with(')')) {
        // Drops the 5 characters of "text(" and the closing bracket: "text(50)" has 8 characters,
        // so 2 remain, "50". Plain "text" skips this and keeps the default length.
        column.textLength = number<int>("text", kind.substr(5, kind.size() - 6));
        kind = "text";
    }
    // The lookup is exact, so kinds must be in lower case.
    const auto found = kinds.find(kind);
    if (found == kinds.end())
        throw LineError("column \"" + column.name + "\" has an unknown kind \"" + std::string(kind) + "\"");
    column.kind = found->second;
    return column;
}

TableDescription table(std::string_view line)
{
    // The size is tested before line[5] is read. The blank is required so that a word such as
    // "tablet" is not taken for "table".
    if (!line.starts_with("table") || line.size() < 6 || (line[5] != ' ' && line[5] != '\t'))
        throw LineError("a line starts with: table \"NAME\"");
    line = trimmed(line.substr(5));
    // Starts at 1 to skip the opening quote. There is no escape, so a name can't contain a double
    // quote.
    const auto close = line.find('"', 1);
    if (!line.starts_with('"') || close == std::string_view::npos)
        throw LineError("the table name goes in double quotes");
    TableDescription table;
    table.name = std::string(line.substr(1, close - 1));
    line = trimmed(line.substr(close + 1));
    while (!line.empty()) {
        // Takes the whole rest of the line, because column names may contain blanks. Settings such
        // as rows= must therefore come before columns=.
        if (line.starts_with("columns=")) {
            for (std::string_view list = line.substr(8); !list.empty();) {
                const auto comma = list.find(',');
                table.columns.push_back(column(list.substr(0, comma)));
                // A comma at the very end is accepted, since the remaining list is then empty. An
                // empty entry between two commas reaches column() and is refused for its missing
                // colon.
                list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            }
            break;
        }
        // Settings end at the first blank, so "rows = 5" fails: it is read as "rows" without a
        // value. When a key is repeated, the later value wins.
        const auto end = line.find_first_of(" \t");
        const std::string_view setting = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : trimmed(line.substr(end));
        const auto equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : setting.substr(equals + 1);
        if (key == "rows")
            table.rows = number<std::uint64_t>(key, value);
        else if (key == "seed")
            table.seed = number<std::uint32_t>(key, value);
        else if (key == "nulls")
            table.nullRate = number<double>(key, value);
        else if (key == "deleted")
            table.deletedRate = number<double>(key, value);
        else if (key == "flags")
            table.flags = number<std::uint32_t>(key, value);
        else if (key == "memo")
            table.memoLength = number<int>(key, value);
        else
            throw LineError("unknown setting \"" + std::string(setting) + "\"");
    }
    // Also catches "columns=" with nothing behind it.
    if (table.columns.empty())
        throw LineError("table \"" + table.name + "\" has no columns=");
    return table;
}

// The text between the double quotes that `line` starts with; `line` moves past them.
std::string quoted(std::string_view& line, std::string_view what)
{
    const auto close = line.find('"', 1);
    if (!line.starts_with('"') || close == std::string_view::npos)
        throw LineError(std::string(what) + " goes in double quotes");
    std::string text(line.substr(1, close - 1));
    // Trimming here means the caller's next keyword is at the very start of the view.
    line = trimmed(line.substr(close + 1));
    return text;
}

// Expects a line that starts with "link" and a blank, as readDescription() has checked; the 4
// characters are cut off unseen.
LinkDescription link(std::string_view line)
{
    line = trimmed(line.substr(4));
    LinkDescription link{quoted(line, "the link's name"), {}, {}};
    // The flags let the two settings come in either order but each one once: a second database=
    // falls through to the error.
    for (bool database = false, table = false; !line.empty();) {
        if (line.starts_with("database=") && !database) {
            line.remove_prefix(9);
            link.database = quoted(line, "database=");
            database = true;
        } else if (line.starts_with("table=") && !table) {
            line.remove_prefix(6);
            link.foreignName = quoted(line, "table=");
            table = true;
        } else {
            throw LineError("a link line is: link \"NAME\" database=\"FILE\" table=\"NAME THERE\"");
        }
    }
    return link;
}

} // namespace

DatabaseDescription readDescription(std::istream& in)
{
    DatabaseDescription database;
    std::string line;
    // Blank lines and comments are counted too, so the number in a message matches what an editor
    // shows.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.starts_with('#'))
            continue;
        try {
            // Everything that is not a link goes to table(), which also reports lines with an
            // unknown first word. "links" ends up there as well, because its fifth character is no
            // blank.
            if (text.starts_with("link") && text.size() > 4 && (text[4] == ' ' || text[4] == '\t'))
                database.links.push_back(link(text));
            else
                database.tables.push_back(table(text));
        } catch (const LineError& e) {
            throw std::runtime_error("description line " + std::to_string(number) + ": " + e.what());
        }
    }
    return database;
}

} // namespace kova::generator
