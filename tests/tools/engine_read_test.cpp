// Generated databases read back through the engine's object model: the tables with their
// flags, the columns with their types, the exact number of live records, and every value.

#include "demo_database.h"
#include "generated_file.h"
#include "generator.h"

#include "platform/dao/data_control.h"
#include "platform/dao/table_def.h"
#include "platform/dao/workspace.h"
#include "platform/jet/value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <variant>

namespace kova::generator::test {
namespace {

// std::to_chars without a precision writes the fewest digits that still read back as the same
// value of F, so 0.1f gives "0.1" and not the longer digits it would have as a double.
template <typename F>
std::string shortest(F v)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, v, std::chars_format::fixed).ptr);
}

// The engine's values in the text forms of expectedText().
struct EngineText {
    // Null becomes an empty optional, which differs from the "" that an empty string or an empty
    // binary value gives.
    std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
    std::optional<std::string> operator()(bool v) const { return v ? "true" : "false"; }
    std::optional<std::string> operator()(std::uint8_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int16_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int32_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(std::int64_t v) const { return std::to_string(v); }
    std::optional<std::string> operator()(float v) const { return shortest(v); }
    std::optional<std::string> operator()(double v) const { return shortest(v); }
    std::optional<std::string> operator()(const jet::Currency& v) const
    {
        // The sign is taken off first because the division drops it for amounts below one: -5000
        // ten-thousandths has the whole part 0 and must still print as "-0.5000". A value of 12345
        // prints as "1.2345".
        const std::int64_t magnitude = v.scaled < 0 ? -v.scaled : v.scaled;
        char text[48];
        std::snprintf(text, sizeof text, "%s%lld.%04lld", v.scaled < 0 ? "-" : "",
                      static_cast<long long>(magnitude / 10000), static_cast<long long>(magnitude % 10000));
        return text;
    }
    std::optional<std::string> operator()(const jet::DateTime& v) const
    {
        // A date outside the range of dateParts() has no parts to print, so a readable text takes
        // its place and shows up in the failed comparison.
        const auto parts = jet::dateParts(v);
        if (!parts)
            return "(date out of range)";
        char text[48];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts->year, parts->month, parts->day,
                      parts->hour, parts->minute, parts->second);
        // The text has no place for milliseconds. A part other than zero is marked instead of
        // dropped, so a time half a second off cannot pass for the whole second.
        return parts->millisecond == 0 ? std::string(text) : std::string(text) + " +ms";
    }
    std::optional<std::string> operator()(const std::string& v) const { return v; }
    std::optional<std::string> operator()(const jet::Binary& v) const
    {
        std::string text;
        // Two hex digits and the terminator that snprintf writes. The bytes 0A FF become "0AFF",
        // with the leading zero kept.
        char digits[3];
        for (const std::uint8_t byte : v.bytes) {
            std::snprintf(digits, sizeof digits, "%02X", byte);
            text += digits;
        }
        return text;
    }
    std::optional<std::string> operator()(const jet::Guid& v) const { return jet::guidText(v); }
    std::optional<std::string> operator()(const jet::Decimal& v) const { return jet::decimalText(v); }
    std::optional<std::string> operator()(const jet::ExtendedDateTime& v) const { return (*this)(jet::extendedDate(v)); }
    // The generator writes no complex columns.
    std::optional<std::string> operator()(const jet::Attachments&) const { return "(attachments)"; }
    std::optional<std::string> operator()(const jet::MultiValue&) const { return "(multi-value)"; }
    std::optional<std::string> operator()(const jet::VersionHistory&) const { return "(version history)"; }
};

// std::visit needs a callable overload for every alternative of jet::Value, all with the same
// return type, so a new alternative also needs its text in EngineText.
std::optional<std::string> engineText(const jet::Value& value)
{
    return std::visit(EngineText{}, value);
}

// The DAO type numbers, which have gaps at 9, 13 and 14. They are written out here so that the
// fields are checked against fixed numbers; the 0 after the switch equals none of them.
int daoType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::YesNo: return 1;
    case ColumnKind::Byte: return 2;
    case ColumnKind::Integer: return 3;
    case ColumnKind::Long: return 4;
    case ColumnKind::Currency: return 5;
    case ColumnKind::Single: return 6;
    case ColumnKind::Double: return 7;
    case ColumnKind::DateTime: return 8;
    case ColumnKind::Text: return 10;
    case ColumnKind::Ole: return 11;
    case ColumnKind::Memo: return 12;
    case ColumnKind::Guid: return 15;
    }
    return 0;
}

// Every record of the table, read through the data control, against the generator's values.
void expectRecords(const std::filesystem::path& file, const TableDescription& table)
{
    // The database name and the record source have to be set before refresh(), and the recordset
    // is taken after it. A failed ASSERT leaves only this function, so a caller's loop goes on
    // with its next table.
    dao::DataControl control;
    control.databaseName = file.string();
    control.recordSource = table.name;
    control.refresh();
    dao::Recordset& records = control.recordset();
    // Deleted records must not be counted: table.rows is the number of live ones, also for tables
    // with a deletedRate.
    ASSERT_EQ(records.recordCount(), static_cast<std::int64_t>(table.rows)) << table.name;
    ASSERT_EQ(records.fieldCount(), static_cast<int>(table.columns.size())) << table.name;
    // Counts live records in reading order, which is also the row index that expectedText() takes.
    // A deleted record that the engine returned would shift all values after it.
    std::uint64_t row = 0;
    for (; !records.eof(); records.move(1), ++row) {
        // Stops a recordset that never reaches its end before expectedText() is asked for a row
        // beyond the table.
        ASSERT_LT(row, table.rows) << table.name;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const dao::Field field = records.field(static_cast<int>(c));
            ASSERT_EQ(engineText(field.value), expectedText(table, row, c))
                << table.name << " record " << row << " column " << table.columns[c].name;
        }
    }
    EXPECT_EQ(row, table.rows) << table.name;
}

TableDescription table(std::string name, std::vector<ColumnDescription> columns, std::uint64_t rows, std::uint32_t seed)
{
    // The braces fill the name and the columns, in that order; rates, flags and memo length keep
    // their defaults until the caller changes them.
    TableDescription table{std::move(name), std::move(columns)};
    table.rows = rows;
    table.seed = seed;
    return table;
}

// One database holding the cases: all kinds with Nulls and deleted rows, long values in and
// out of the row, the flag bits, a table past one inline usage map, an empty table, and a
// definition spread over several pages.
DatabaseDescription makeCases()
{
    TableDescription allKinds = table("All Kinds", everyKind(), 400, 3);
    allKinds.nullRate = 0.15;
    allKinds.deletedRate = 0.2;

    TableDescription longValues =
        table("Long Values", {{"Id", ColumnKind::Long}, {"Notes", ColumnKind::Memo}, {"Picture", ColumnKind::Ole}}, 40, 5);
    longValues.memoLength = 5000; // 2500 to 7500 bytes: one LVAL row or a chain of two
    longValues.nullRate = 0.1;
    longValues.deletedRate = 0.1;

    TableDescription hidden = table("Hidden", {{"Id", ColumnKind::Long}}, 3, 7);
    // The three small tables each carry a different flag bit. The listing test expects
    // attributes() to return exactly this value, with no other bit added.
    hidden.flags = 0x8;
    TableDescription temporary = table("Temporary", {{"Id", ColumnKind::Long}}, 2, 8);
    temporary.flags = 0x1;
    TableDescription system = table("Marked System", {{"Id", ColumnKind::Long}}, 2, 9);
    system.flags = 0x80000000;

    ColumnDescription id{"Id", ColumnKind::Long};
    id.counter = true;
    TableDescription manyPages = table("Many Pages", {id, {"Label", ColumnKind::Text, 120}, {"Measure", ColumnKind::Double}}, 30000, 10);
    manyPages.deletedRate = 0.05;

    std::vector<ColumnDescription> wide;
    const ColumnKind kinds[] = {ColumnKind::YesNo, ColumnKind::Byte, ColumnKind::Integer, ColumnKind::Text};
    // Each name is 57 characters long, so the 120 names alone take 6840 characters. The number
    // keeps them distinct, and the kinds repeat every four columns: 3, 7, 11 and so on are Text.
    for (int i = 0; i < 120; ++i) {
        char name[80];
        std::snprintf(name, sizeof name, "Column %03d with a name long enough to fill the definition", i);
        wide.push_back({name, kinds[i % 4], 4});
    }
    // The position in this list is the parameter of GeneratedTable. "Empty" has no rows, so
    // expectRecords() checks only its record and field counts.
    return {{allKinds, longValues, hidden, temporary, system, manyPages, table("Empty", everyKind(), 0, 11),
             table("Wide Definition", wide, 50, 12)}};
}

// Built at the first call and then shared, so the parameter range, the test names and the tests
// index the same list.
const DatabaseDescription& cases()
{
    static const DatabaseDescription database = makeCases();
    return database;
}

// The database is written once per process, when a test first asks for its path, and its folder is
// removed at exit. The tests share it and must only read it.
const GeneratedFile& casesFile()
{
    static const GeneratedFile file(cases());
    return file;
}

TEST(GeneratedByEngine, ListsEveryTableWithItsFlags)
{
    const auto database = dao::DBEngine::workspace(0).openDatabase(casesFile().path().string());
    const DatabaseDescription& description = cases();
    EXPECT_EQ(database->tableDefCount(), static_cast<int>(description.tables.size()) + 1); // and MSysObjects
    for (const TableDescription& table : description.tables)
        EXPECT_EQ(database->tableDef(table.name).attributes(), table.flags) << table.name;
    // Compared under the mask because the system table may carry other bits as well, while all
    // bits of kSystemObject have to be set.
    EXPECT_EQ(database->tableDef("MSysObjects").attributes() & dao::kSystemObject, dao::kSystemObject);
}

TEST(GeneratedByEngine, FieldsFollowTheColumns)
{
    const auto database = dao::DBEngine::workspace(0).openDatabase(casesFile().path().string());
    for (const TableDescription& table : cases().tables) {
        const auto& fields = database->tableDef(table.name).fields();
        // The sizes have to agree before the loop uses one index for both lists.
        ASSERT_EQ(fields.size(), table.columns.size()) << table.name;
        for (std::size_t c = 0; c < fields.size(); ++c) {
            EXPECT_EQ(fields[c].name, table.columns[c].name);
            EXPECT_EQ(fields[c].type, daoType(table.columns[c].kind)) << table.name << "." << fields[c].name;
        }
    }
}

class GeneratedTable : public testing::TestWithParam<std::size_t> {};

TEST_P(GeneratedTable, RecordsHoldTheGeneratedValues)
{
    expectRecords(casesFile().path(), cases().tables[GetParam()]);
}

// The range excludes its end: eight tables give the parameters 0 to 7, each a test of its own that
// can fail or be run alone.
INSTANTIATE_TEST_SUITE_P(Cases, GeneratedTable, testing::Range<std::size_t>(0, cases().tables.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest allows no spaces in a test name, so "All Kinds" becomes
                             // "AllKinds". Two tables whose names differ only in the characters
                             // left out would clash.
                             std::string name;
                             for (const char c : cases().tables[info.param].name)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(GeneratedByEngine, DemoDatabaseReadsBack)
{
    const DatabaseDescription demo = demoDatabase();
    // The file belongs to this test alone and goes with its folder when the test ends.
    const GeneratedFile file(demo);
    for (const TableDescription& table : demo.tables)
        expectRecords(file.path(), table);
}

} // namespace
} // namespace kova::generator::test
