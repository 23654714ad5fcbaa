// The field text box and the top row for one record of a real file: padded names, value texts,
// record number rules (cut to the count, record 1 for numbers below 2, fractions rounded).

#include "platform/dao/workspace.h"
#include "support/fixtures.h"
#include "viewer/record_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kova;

// The path comes from the build as a macro. Constants at this level are initialised from top to
// bottom, so each must stand above the tables that use it.
const std::string kFixtures = KOVA_FIXTURES;

// The viewer's steps for record `r`: field names from the table definition, values through a
// data control refreshed on the table.
viewer::RecordText show(const std::string& file, const std::string& table, double r)
{
    const std::string path = kFixtures + "/real/" + file;
    // The database stays open in this variable while recordText() uses the fields of its table
    // definition; the data control is given the same path and does its own reading.
    std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(path);
    dao::DataControl data;
    data.databaseName = path;
    data.recordSource = table;
    // Comes after both names are set, since it is what applies them to the control.
    data.refresh();
    return viewer::recordText(database->tableDef(table).fields(), data, r);
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    // The separator goes before each line but the first, which is recognised by the text still
    // being empty. The first line therefore must not be empty itself.
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

// The reverse of joined(). The text after the last separator is always added, so an empty text
// gives one empty line and front() is valid on every result.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        result.push_back(text.substr(start, end - start));
    result.push_back(text.substr(start));
    return result;
}

// Each line is a field name padded to 20 characters with the value straight after it.
const std::string kTable1First = joined({
    "A                   abcdefg",
    "B                   hijklmnop",
    "C                   2",
    "D                   222",
    "E                   333333333",
    "F                   444.555",
    "G                   9/21/1974",
    "H                   3.5",
    "I                   -1",
});
const std::string kTable1Second = joined({
    "A                   a",
    "B                   b",
    "C                   0",
    "D                   0",
    "E                   0",
    "F                   0",
    "G                   12/12/1981",
    "H                   0",
    "I                    0",
});

struct FixtureCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its list.
    const char* name;
    const char* file;
    const char* table;
    double r;
    std::string expected;
};

class RecordOfFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RecordOfFixture, FieldTextBox)
{
    const FixtureCase& c = GetParam();
    // The whole box is compared as one string, so the order of the fields, the padding and the
    // line ends count as well as the values.
    EXPECT_EQ(show(c.file, c.table, c.r).text, c.expected);
}

const std::vector<FixtureCase> kFixtureCases = {
    {"Jet4First", "jet4/jackcess-testV2000.mdb", "Table1", 1, kTable1First},
    {"Jet4Second", "jet4/jackcess-testV2000.mdb", "Table1", 2, kTable1Second},
    // Jet 3 stores the same two records in the other order.
    {"Jet3First", "jet3/jackcess-testV1997.mdb", "Table1", 1, kTable1Second},
    {"MemoAndDecimals", "jet4/jackcess-fixedNumericTestV2000.mdb", "test", 1,
     joined({"col1                some data", "col2                1", "col3                0",
             "col4                0", "col5                4", "col6                -1", "col7                1"})},
    {"BigIntSigned", "ace/mdbreader-V2016-bigint.accdb", "Table", 1,
     joined({"ID                  1", "Numeric              42"})},
    {"CurrencyWhole", "ace/mdbreader-V2016-currency.accdb", "Table", 1,
     joined({"ID                  1", "Money               42"})},
    // "Användare" is 9 characters in 10 bytes: padded to 20 characters, not 20 bytes.
    {"NamePaddedByCharacters", "ace/jackcess-odbcLinkerTestV2007.accdb", "Lokal", 1,
     joined({"ID                  1", "Version             20220705", "Användare           S.A",
             "Fysisk plats        X:\\Databas\\Ordrar", "Mallar plats        X:\\Databas\\Mallar",
             "Rapport plats       X:\\Gemensam\\Fakturor\\Faktura specar 2022",
             "DropboxPath         X:\\Databas\\Dropbox\\Frolunda", "LogPath             X:\\Databas\\Log",
             "BackEnd              0", "KiddeArkivPath      X:\\Databas\\KiddeArkiv", "Staging              0"})},
};

INSTANTIATE_TEST_SUITE_P(RealFiles, RecordOfFixture, ::testing::ValuesIn(kFixtureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scroll maximum is the record count, 2 here, and the heading repeats the record number
// together with the table name.
TEST(RecordText, TopRowOfFirstAndLaterRecords)
{
    const viewer::RecordText first = show("jet4/jackcess-testV2000.mdb", "Table1", 1);
    EXPECT_FALSE(first.empty);
    EXPECT_EQ(first.count, 2);
    EXPECT_EQ(first.recordNumber, "1");
    EXPECT_EQ(first.heading, "Field Names       Record# 1 of Table:Table1");
    EXPECT_EQ(first.scrollMaximum, 2);

    const viewer::RecordText second = show("jet4/jackcess-testV2000.mdb", "Table1", 2);
    EXPECT_EQ(second.recordNumber, "2");
    EXPECT_EQ(second.heading, "Field Names       Record# 2 of Table:Table1");
}

// Table1 of this file holds four records whose first field "id" is 0, 1, 2, 3.
struct NumberCase {
    const char* name;
    double r;
    // Shows which record was really read, since the id is one less than the record's position. The
    // number and the heading show only what was asked for, after the limits are applied.
    std::string idLine;
    std::string recordNumber;
    std::string heading;
};

class RecordNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(RecordNumber, ChoosesRecord)
{
    const NumberCase& c = GetParam();
    const viewer::RecordText shown = show("jet4/jackcess-indexTestV2000.mdb", "Table1", c.r);
    // The id is the table's first field, so its line is the first of the box.
    EXPECT_EQ(lines(shown.text).front(), c.idLine);
    EXPECT_EQ(shown.recordNumber, c.recordNumber);
    EXPECT_EQ(shown.heading, c.heading);
    EXPECT_EQ(shown.count, 4);
}

const std::string kHeading = "Field Names       Record#";

// For 2.5 the move is 1.5, rounded to 2, which reaches the record with id 2; for 1.5 it is 0.5,
// rounded to 0, which stays on id 0. A request for 40 is cut to 4 before the texts are made, so
// they show 4.
const std::vector<NumberCase> kNumberCases = {
    {"Zero", 0, "id                  0", "1", kHeading + " 1 of Table:Table1"},
    {"Negative", -7, "id                  0", "1", kHeading + " 1 of Table:Table1"},
    {"One", 1, "id                  0", "1", kHeading + " 1 of Table:Table1"},
    {"Three", 3, "id                  2", "3", kHeading + " 3 of Table:Table1"},
    {"Last", 4, "id                  3", "4", kHeading + " 4 of Table:Table1"},
    {"BeyondCountIsCut", 40, "id                  3", "4", kHeading + " 4 of Table:Table1"},
    // The move is r - 1 rounded to the nearest whole number, halves to even; the texts keep r.
    {"HalfAboveOneStaysOnFirst", 1.5, "id                  0", "1.5", kHeading + " 1.5 of Table:Table1"},
    {"HalfRoundsToEven", 2.5, "id                  2", "2.5", kHeading + " 2.5 of Table:Table1"},
    {"FractionToNearest", 2.7, "id                  2", "2.7", kHeading + " 2.7 of Table:Table1"},
};

INSTANTIATE_TEST_SUITE_P(IndexTestTable1, RecordNumber, ::testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordText, EmptyTableListsFieldNamesOnly)
{
    // Record 5 is asked for although there is none: the number is neither cut to 0 nor shown, and
    // heading and record number stay empty.
    const viewer::RecordText shown = show("jet4/jackcess-testV2000.mdb", "Table2", 5);
    std::vector<std::string> names;
    for (int i = 1; i <= 89; ++i)
        names.push_back("column" + std::to_string(i));
    EXPECT_TRUE(shown.empty);
    EXPECT_EQ(shown.count, 0);
    // Without a record the names stand alone, with no padding after "column1", unlike the padded
    // name of a Null field.
    EXPECT_EQ(shown.text, joined(names));
    EXPECT_EQ(shown.heading, "");
    EXPECT_EQ(shown.recordNumber, "");
}

// The one record of MSP_PROJECTS: names of 20 characters and more, Null memo, date and number
// fields, a memo longer than a line, and an OLE object; the memo and OLE values come from the
// fixture's expectation file.
TEST(RecordText, LongNamesNullsMemoAndOle)
{
    const nlohmann::json expected = kova::test::readExpectation("jet4/jackcess-test2V2000.mdb.json");
    ASSERT_TRUE(expected.is_object());
    const nlohmann::json& sample = expected.at("tables").at(0).at("sample").at(0);
    const std::string memo = sample.at(2).get<std::string>();
    // The box shows only the start of an OLE value: 64 hex digits are its first 32 bytes.
    std::string oleHex = sample.at(73).at("hex").get<std::string>().substr(0, 64);
    // The box writes hex in capitals, so the expected digits are raised to match. The cast is
    // needed because toupper() takes no negative char values.
    for (char& c : oleHex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const std::vector<std::string> shown = lines(show("jet4/jackcess-test2V2000.mdb", "MSP_PROJECTS", 1).text);
    // One line per field, checked before the indexes up to 73 are used. A line break inside the
    // memo would add lines and move the ones after it.
    ASSERT_EQ(shown.size(), 74u);
    EXPECT_EQ(shown[2], "PROJ_PROP_AUTHOR    " + memo);
    // A name longer than 20 characters is cut there and the value follows without a gap.
    EXPECT_EQ(shown[3], "PROJ_OPT_CALC_ACT_CO-1");
    // A Null field keeps its padded name and adds nothing; this name has 18 characters and two
    // spaces.
    EXPECT_EQ(shown[4], "PROJ_PROP_CATEGORY  ");
    EXPECT_EQ(shown[9], "PROJ_OPT_CURRENCY_SY\u00A3");
    // A date with a time of day shows both, in the form of the locale the tests run in.
    EXPECT_EQ(shown[11], "PROJ_INFO_CURRENT_DA2/3/2006 8:00 AM");
    EXPECT_EQ(shown[26], "PROJ_OPT_MULT_CRITIC 0");
    EXPECT_EQ(shown[36], "PROJ_INFO_STATUS_DAT");
    EXPECT_EQ(shown[69], "PROJ_TYPE           ");
    // After the first 32 bytes come an ellipsis and the size of the whole value in bytes.
    EXPECT_EQ(shown[73], "RESERVED_BINARY_DATA" + oleHex + "\u2026 (22970 bytes)");
}

} // namespace
