// The description files kova-gen reads.

#include "description_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace kova::generator {
namespace {

// Parses a description given as text. Exceptions from readDescription pass through, which the test
// of the messages relies on.
DatabaseDescription read(const std::string& text)
{
    std::istringstream in(text);
    return readDescription(in);
}

TEST(DescriptionFile, ReadsTablesSettingsAndColumns)
{
    // The text also covers a comment, an empty line, blanks before a line, a blank after a comma,
    // a column name with a blank and no quotes, and a line ending in \r\n. If the carriage return
    // were kept, the last column kind of "Plain" would not be recognised.
    const DatabaseDescription database = read(
        "# two tables\n"
        "\n"
        "table \"Customer Orders\" rows=1000 seed=7 nulls=0.1 deleted=0.05 flags=0x80000000 memo=5000 "
        "columns=Id:long, Unit Name:text(40),Paid:yesno,A:byte,B:integer,C:currency,D:single,E:double,F:datetime,"
        "G:text,H:memo,I:ole,J:guid\n"
        "  table \"Plain\" columns=Id:long\r\n"
        "link \"Far Orders\" table=\"Customer Orders\" database=\"\\\\server\\share\\my shop.mdb\"\n");
    // The counts are asserted because the lines below index into both lists.
    ASSERT_EQ(database.tables.size(), 2u);
    ASSERT_EQ(database.links.size(), 1u);
    EXPECT_EQ(database.links[0].name, "Far Orders");
    // Backslashes in a quoted value are kept as they are. The doubled ones here are only C++
    // escapes, and the text read begins with two backslashes.
    EXPECT_EQ(database.links[0].database, "\\\\server\\share\\my shop.mdb");
    EXPECT_EQ(database.links[0].foreignName, "Customer Orders");
    const TableDescription& orders = database.tables[0];
    EXPECT_EQ(orders.name, "Customer Orders");
    EXPECT_EQ(orders.rows, 1000u);
    EXPECT_EQ(orders.seed, 7u);
    EXPECT_DOUBLE_EQ(orders.nullRate, 0.1);
    EXPECT_DOUBLE_EQ(orders.deletedRate, 0.05);
    EXPECT_EQ(orders.flags, 0x80000000u);
    EXPECT_EQ(orders.memoLength, 5000);
    // The kinds in the order of the columns= list. Text stands at positions 1 and 9: "Unit Name"
    // gives its length as 40, and "G" gives none and gets 50.
    const ColumnKind kinds[] = {ColumnKind::Long,     ColumnKind::Text,   ColumnKind::YesNo,  ColumnKind::Byte,
                                ColumnKind::Integer,  ColumnKind::Currency, ColumnKind::Single, ColumnKind::Double,
                                ColumnKind::DateTime, ColumnKind::Text,   ColumnKind::Memo,   ColumnKind::Ole,
                                ColumnKind::Guid};
    ASSERT_EQ(orders.columns.size(), std::size(kinds));
    for (std::size_t c = 0; c < orders.columns.size(); ++c)
        EXPECT_EQ(orders.columns[c].kind, kinds[c]) << c;
    EXPECT_EQ(orders.columns[1].name, "Unit Name");
    EXPECT_EQ(orders.columns[1].textLength, 40);
    EXPECT_EQ(orders.columns[9].textLength, 50);

    const TableDescription& plain = database.tables[1];
    EXPECT_EQ(plain.name, "Plain");
    // A table line that gives only its columns gets no rows, seed 1 and no flags.
    EXPECT_EQ(plain.rows, 0u);
    EXPECT_EQ(plain.seed, 1u);
    EXPECT_EQ(plain.flags, 0u);
    ASSERT_EQ(plain.columns.size(), 1u);
    EXPECT_EQ(plain.columns[0].name, "Id");
}

// Each faulty line must be refused with the exact message. The rows=-1 case matters because the C
// library's unsigned conversions accept a minus sign and would turn it into a huge number.
TEST(DescriptionFile, NamesTheLineAndTheFault)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"tables \"T\" columns=A:long", "2: a line starts with: table \"NAME\""},
        {"table T columns=A:long", "2: the table name goes in double quotes"},
        {"table \"T\" rows=ten columns=A:long", "2: rows=ten is not a valid number"},
        {"table \"T\" rows=-1 columns=A:long", "2: rows=-1 is not a valid number"},
        {"table \"T\" colour=red columns=A:long", "2: unknown setting \"colour=red\""},
        {"table \"T\" columns=A:float", "2: column \"A\" has an unknown kind \"float\""},
        {"table \"T\" columns=A", "2: column \"A\" needs NAME:KIND"},
        {"table \"T\" rows=5", "2: table \"T\" has no columns="},
        {"link \"L\" database=C:\\x.mdb", "2: database= goes in double quotes"},
        {"link \"L\" table=\"T\" table=\"U\"",
         "2: a link line is: link \"NAME\" database=\"FILE\" table=\"NAME THERE\""},
    };
    for (const auto& c : cases) {
        try {
            // The comment line in front puts the faulty line second, which shows that comment
            // lines are counted in the line number.
            read(std::string("# first\n") + c.line + "\n");
            // Without this a line that raises no error would pass unnoticed, as the comparison
            // runs only in the handler.
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("description line ") + c.message) << c.line;
        }
    }
}

} // namespace
} // namespace kova::generator
