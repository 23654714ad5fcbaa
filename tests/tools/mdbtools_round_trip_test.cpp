// Generated databases read by mdbtools (mdb-tables, mdb-count, mdb-export), an independent
// reader, when it is installed: the same tables, record counts and values.

#include "generated_file.h"
#include "generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kova::generator::test {
namespace {

// The shell's exit status answers the question and its output is thrown away. Only mdb-tables is
// looked for; the other two tools are taken to come with it.
bool mdbtoolsInstalled()
{
    return std::system("command -v mdb-tables >/dev/null 2>&1") == 0;
}

// Nothing is special to the shell inside single quotes except the quote itself, which is closed,
// escaped and opened again: it's becomes 'it'\''s'. Table names such as "All Kinds" need this to
// stay one argument.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of a command that must succeed.
std::string run(const std::string& command)
{
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[65536];
    // The output is read to its end before pclose(), which waits for the command; a command still
    // writing into a full pipe could not finish.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    if (::pclose(pipe) != 0)
        throw std::runtime_error("failed: " + command);
    return output;
}

using Cell = std::optional<std::string>; // nothing: an empty, unquoted field (Null)

// mdb-export's CSV: fields in double quotes with "" for a quote inside, or bare.
std::vector<std::vector<Cell>> parseCsv(const std::string& text)
{
    std::vector<std::vector<Cell>> rows(1);
    std::string field;
    bool quoted = false;
    const auto endField = [&] {
        // The quoted flag tells an empty text from Null: the line a,"", gives "a", an empty string
        // and nothing.
        rows.back().push_back(quoted || !field.empty() ? Cell(field) : std::nullopt);
        field.clear();
        quoted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = true;
            // A quote ends the field only if no second quote follows. In "a""b" the first inner
            // quote is added and its twin skipped, which gives a"b; commas and newlines inside the
            // quotes stay part of the field.
            for (++i; i < text.size() && !(text[i] == '"' && (i + 1 == text.size() || text[i + 1] != '"')); ++i) {
                field += text[i];
                if (text[i] == '"')
                    ++i;
            }
        } else if (c == ',') {
            endField();
        } else if (c == '\n') {
            endField();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    rows.pop_back(); // after the last line's newline
    return rows;
}

std::string fromHex(const std::string& hex)
{
    std::string text;
    // Each pair of digits is one byte, so "7B41" gives "{A". A single digit left at the end is
    // ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return text;
}

// Whether mdb-export's cell shows the expected value, allowing for how mdbtools prints: Yes/No
// as 1/0, Singles and Doubles with its own number of digits, GUIDs (in hex of their text under
// -b hex) without the fourth hyphen, and dates before 1900 as garbage (a limit of mdbtools 1.0).
bool shows(ColumnKind kind, const Cell& cell, const std::optional<std::string>& expected)
{
    // Null matches only Null; below this line both texts exist and may be dereferenced.
    if (!expected || !cell)
        return cell == expected;
    switch (kind) {
    case ColumnKind::YesNo:
        return *cell == (*expected == "true" ? "1" : "0");
    case ColumnKind::Single:
        // The tolerance is relative: an expected 1000 may be off by 0.001, while an expected 0
        // must be shown as exactly 0.
        return std::abs(std::stod(*cell) - std::stod(*expected)) <= 1e-6 * std::abs(std::stod(*expected));
    case ColumnKind::Double:
        return std::abs(std::stod(*cell) - std::stod(*expected)) <= 1e-14 * std::abs(std::stod(*expected));
    case ColumnKind::DateTime:
        // Comparing as text works because the year comes first with four digits. Any cell that is
        // not Null passes for a year before 1900.
        return *expected < "1900" || *cell == *expected;
    case ColumnKind::Guid:
        // The GUID text starts with a brace, so its hyphens stand at 9, 14, 19 and 24; the last of
        // these is removed.
        return fromHex(*cell) == std::string(*expected).erase(24, 1);
    default:
        return *cell == *expected;
    }
}

TableDescription table(std::string name, std::vector<ColumnDescription> columns, std::uint64_t rows, std::uint32_t seed)
{
    TableDescription table{std::move(name), std::move(columns)};
    table.rows = rows;
    table.seed = seed;
    return table;
}

DatabaseDescription cases()
{
    TableDescription allKinds = table("All Kinds", everyKind(), 150, 21);
    allKinds.nullRate = 0.15;
    allKinds.deletedRate = 0.2;
    TableDescription longValues =
        table("Long Values", {{"Id", ColumnKind::Long}, {"Notes", ColumnKind::Memo}, {"Picture", ColumnKind::Ole}}, 12, 22);
    longValues.memoLength = 9000; // 4500 to 13500 bytes: chains over two to four pages
    longValues.deletedRate = 0.25;
    TableDescription hidden = table("Hidden", {{"Id", ColumnKind::Long}}, 3, 23);
    hidden.flags = 0x8;
    TableDescription system = table("Marked System", {{"Id", ColumnKind::Long}}, 2, 24);
    system.flags = 0x80000000;
    return {{allKinds, longValues, hidden, system}};
}

class GeneratedByMdbtools : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so no database is written and no
        // command started without the tools.
        if (!mdbtoolsInstalled())
            GTEST_SKIP() << "mdbtools is not installed";
    }
    const DatabaseDescription database = cases();
};

TEST_F(GeneratedByMdbtools, ListsTheTablesThatAreNotSystemTables)
{
    const GeneratedFile file(database);
    std::set<std::string> listed;
    std::istringstream lines(run("mdb-tables -1 " + shellQuoted(file.path().string())));
    for (std::string line; std::getline(lines, line);)
        listed.insert(line);
    // "Marked System" has to be missing because of its flag, while "Hidden" is still listed. The
    // set makes the order of the names irrelevant.
    EXPECT_EQ(listed, (std::set<std::string>{"All Kinds", "Long Values", "Hidden"}));
}

TEST_F(GeneratedByMdbtools, CountsAndExportsTheGeneratedValues)
{
    const GeneratedFile file(database);
    const std::string path = shellQuoted(file.path().string());
    for (const TableDescription& table : database.tables) {
        const std::string name = shellQuoted(table.name);
        EXPECT_EQ(run("mdb-count " + path + " " + name), std::to_string(table.rows) + "\n") << table.name;

        // Binary values are asked for in hex and dates in the form of expectedText(), so that most
        // cells can be compared as plain text.
        const auto rows = parseCsv(run("mdb-export -b hex -T '%Y-%m-%d %H:%M:%S' " + path + " " + name));
        // The first row holds the column names, so record r is found in rows[r + 1].
        ASSERT_EQ(rows.size(), table.rows + 1) << table.name;
        // at() throws if the header has too few names, where an index would read past its end.
        for (std::size_t c = 0; c < table.columns.size(); ++c)
            EXPECT_EQ(rows[0].at(c), table.columns[c].name);
        for (std::uint64_t r = 0; r < table.rows; ++r) {
            // Checked for each record, since the cells are then taken by column index without a
            // bounds check.
            ASSERT_EQ(rows[r + 1].size(), table.columns.size()) << table.name << " record " << r;
            for (std::size_t c = 0; c < table.columns.size(); ++c)
                EXPECT_TRUE(shows(table.columns[c].kind, rows[r + 1][c], expectedText(table, r, c)))
                    << table.name << " record " << r << " column " << table.columns[c].name << ": mdb-export shows "
                    << rows[r + 1][c].value_or("Null") << ", expected " << expectedText(table, r, c).value_or("Null");
        }
    }
}

} // namespace
} // namespace kova::generator::test
