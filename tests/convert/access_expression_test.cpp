// Access's expressions in the SQL of SQLite and PostgreSQL: what translates, to what, and what is
// refused because its meaning would change.

#include "convert/access_expression.h"
#include "platform/dao/field_type.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace kova::convert;
namespace dao = kova::dao;

// SQL tokens as one line, names in brackets, text in quotes: what the test compares.
std::string shown(const Translation& translation)
{
    // A refusal becomes a plain word, so one expected column in the tables below serves both
    // outcomes. The reason for it is not shown here; RefusalsSayWhy looks at that.
    if (!translation.translated())
        return "refused";
    std::string out;
    for (const SqlToken& token : translation.sql) {
        if (!out.empty())
            out += ' ';
        switch (token.kind) {
        // The brackets tell a name from a keyword: a field would read [AND], the operator AND.
        // They stand for no dialect's own quoting.
        case SqlToken::Kind::Name: out += '[' + token.text + ']'; break;
        // The text is shown as the token holds it, with no quote doubled, so the default 'it''s'
        // is expected back as 'it's'.
        case SqlToken::Kind::Text: out += '\'' + token.text + '\''; break;
        default: out += token.text; break;
        }
    }
    return out;
}

// The columns pair each field type with the storage it has in the target, because the same rule
// can translate for one storage and be refused for another: >0 passes on Qty and is refused on
// Cost in SQLite.
Table sampleTable()
{
    Table table;
    table.name = "Items";
    table.sourceName = "Items";
    const auto add = [&](const char* source, const char* name, int type, Storage storage) {
        Column column;
        column.sourceName = source;
        column.name = name;
        column.type = type;
        column.storage = storage;
        table.columns.push_back(column);
    };
    add("Qty", "Qty", dao::kLong, Storage::Integer);
    add("Price", "Price", dao::kDouble, Storage::Real);
    add("Cost", "Cost", dao::kCurrency, Storage::Decimal);
    add("Code", "Code", dao::kText, Storage::Text);
    add("Made", "Made", dao::kDate, Storage::Text);
    add("Done", "Done", dao::kBoolean, Storage::Integer);
    add("sqlite_x", "_sqlite_x", dao::kLong, Storage::Integer); // renamed in the target
    return table;
}

// The returned function keeps a reference to the table, so the table must outlive it. The tests
// hold theirs in a local variable for that reason.
FieldLookup lookupIn(const Table& table)
{
    return [&table](std::string_view qualifier, std::string_view name) -> std::optional<ExpressionField> {
        // An empty qualifier matches, so [Qty] and [Items].[Qty] reach the same column. The
        // comparison is exact, case included.
        if (!qualifier.empty() && qualifier != table.sourceName)
            return std::nullopt;
        // The search goes by the source name but the answer carries the target's: sqlite_x is
        // found and _sqlite_x comes out. The first member stays empty, and the expected rules
        // accordingly show fields without a table before them.
        for (const Column& column : table.columns)
            if (column.sourceName == name)
                return ExpressionField{"", column.name, column.type, column.storage};
        return std::nullopt;
    };
}

// Each rule is translated on its own against the sample table and compared as one line. A field's
// rule may leave out its left side, which is then the field itself: >=0 on Qty becomes [Qty] >= 0,
// and And repeats the field for its second half. A table's rule has to name its fields.
TEST(AccessExpression, RulesTranslateOnlyWhereTheyKeepTheirMeaning)
{
    const Table table = sampleTable();
    struct Case {
        const char* rule;
        const char* field; // the field whose rule it is; empty for the table's
        Dialect dialect;
        const char* expected;
    };
    const Dialect S = Dialect::Sqlite;
    const Dialect P = Dialect::Postgres;
    // With the bounds 10 and 1, SQL's BETWEEN asks for a value that is at least 10 and at most 1,
    // so no row would pass. The Cost pair differs only in dialect: compared as text, 9 comes after
    // 10, while PostgreSQL has an exact numeric type to compare.
    for (const Case& c : std::vector<Case>{
             {">=0", "Qty", S, "[Qty] >= 0"},
             {">= 0 And <=100", "Qty", S, "[Qty] >= 0 AND [Qty] <= 100"},
             {"<>0", "Price", S, "[Price] <> 0"},
             {"> -1.5E3", "Price", S, "[Price] > -1.5E3"},
             {"Between 1 And 10", "Qty", S, "[Qty] BETWEEN 1 AND 10"},
             {"Not Between 1 And 10", "Qty", S, "NOT [Qty] BETWEEN 1 AND 10"},
             {"Between 10 And 1", "Qty", S, "refused"}, // Access takes the bounds in either order
             {"In (1, 2, 3)", "Qty", S, "[Qty] IN ( 1 , 2 , 3 )"},
             {"Is Not Null", "Code", S, "[Code] IS NOT NULL"},
             {"Is Null Or >0", "Qty", S, "[Qty] IS NULL OR [Qty] > 0"},
             {"[Qty]>0 AND ([Price]>=[Qty] OR [Price] Is Null)", "", S, "[Qty] > 0 AND ( [Price] >= [Qty] OR [Price] IS NULL )"},
             {"[Items].[Qty] < 5", "", S, "[Qty] < 5"},
             {"[sqlite_x] > 0", "", S, "[_sqlite_x] > 0"},
             {"Len([Code])<=5", "", S, "length ( [Code] ) <= 5"},
             {"Len([Code])<=5", "", P, "pg_catalog.length ( [Code] ) <= 5"},
             {"Not ([Qty] = 1)", "", S, "NOT ( [Qty] = 1 )"},
             {">0", "Cost", S, "refused"}, // exact decimal text in SQLite
             {">0", "Cost", P, "[Cost] > 0"},
             {"<>\"x\"", "Code", S, "refused"}, // case
             {"Like \"A*\"", "Code", S, "refused"},
             {">#1/1/2000#", "Made", S, "refused"},
             {">Date()", "Made", P, "refused"},
             {"=True", "Done", S, "refused"},
             {"<>0", "Done", S, "refused"},
             {"[Qty]*2 > 4", "", S, "refused"},
             {"[Qty] Mod 2 = 0", "", S, "refused"},
             {"[Qty] And 1", "", S, "refused"}, // bits, not a condition
             {"5", "Qty", S, "refused"},
             {"[Nothing] > 1", "", S, "refused"},
             {"[Forms]![F]![Qty] > 1", "", S, "refused"},
             {">0 junk", "Qty", S, "refused"},
             {"\"unclosed", "Code", S, "refused"},
             {"[unclosed", "Code", S, "refused"},
             {"1.", "Qty", S, "refused"},
             {"", "Qty", S, "refused"},
         }) {
        // An empty field name in a case matches no column, so this stays without a value and the
        // rule is taken as the table's.
        std::optional<ExpressionField> field;
        for (const Column& column : table.columns)
            if (column.sourceName == c.field)
                field = ExpressionField{"", column.name, column.type, column.storage};
        // The field handed over already has its target name, since an implied left side does not
        // pass through the lookup.
        EXPECT_EQ(shown(translateRule(c.rule, c.dialect, lookupIn(table), field)), c.expected) << c.rule;
    }
}

// The checks look for one telling word in the reason, so its wording may change as long as that
// word stays.
TEST(AccessExpression, RefusalsSayWhy)
{
    const Table table = sampleTable();
    // The asterisk in A* is Access's wildcard, where LIKE in SQL has the percent sign.
    const Translation like = translateRule("Like \"A*\"", Dialect::Sqlite, lookupIn(table), ExpressionField{"", "Code", dao::kText, Storage::Text});
    EXPECT_NE(like.refused.find("wildcards"), std::string::npos) << like.refused;
    // Access compares text without regard to case by default, while SQLite's = tells a from A. No
    // field is given, so [Code] is resolved by the lookup.
    const Translation text = translateRule("[Code] = \"a\"", Dialect::Sqlite, lookupIn(table), std::nullopt);
    EXPECT_NE(text.refused.find("case"), std::string::npos) << text.refused;
}

// Nesting and length cost nothing beyond their bound: deep parentheses are refused, long texts
// are read once.
TEST(AccessExpression, DeepAndLongTextsAreBounded)
{
    const Table table = sampleTable();
    // The rule inside translates when it stands alone, and the parentheses balance, so only the
    // depth can be the cause of the refusal.
    const std::string deep = std::string(100000, '(') + "[Qty]>0" + std::string(100000, ')');
    EXPECT_EQ(shown(translateRule(deep, Dialect::Sqlite, lookupIn(table), std::nullopt)), "refused");
    std::string nots;
    // Not nests without any parenthesis, so a bound that counted only those would miss this chain.
    for (int i = 0; i < 50000; ++i)
        nots += "Not ";
    EXPECT_EQ(shown(translateRule(nots + "[Qty]>0", Dialect::Sqlite, lookupIn(table), std::nullopt)), "refused");
    // Function calls are a third way to nest, here closed again by as many parentheses.
    std::string lengths;
    for (int i = 0; i < 50000; ++i)
        lengths += "Len(";
    EXPECT_EQ(shown(translateRule(lengths + "[Code]" + std::string(50000, ')') + ">1", Dialect::Sqlite, lookupIn(table), std::nullopt)),
              "refused");
    // The FROM clause of a query has parentheses of its own around joins, read by translateSelect
    // and not by the rule's entry point.
    std::string joins = "SELECT ID FROM ";
    for (int i = 0; i < 50000; ++i)
        joins += "(";
    EXPECT_FALSE(translateSelect(joins + "Orders", Dialect::Sqlite, [](std::string_view) { return std::nullopt; }).translated());
    // These 100,001 values all sit at one depth, and the rule must translate: the bound is on
    // nesting, not on length.
    std::string many = "[Qty] In (1";
    for (int i = 0; i < 100000; ++i)
        many += ",1";
    EXPECT_TRUE(translateRule(many + ")", Dialect::Sqlite, lookupIn(table), std::nullopt).translated());
}

// A default is judged by the field's type and storage together, and only a literal that fits both
// passes. 1.5 is refused for a Long and kept for a Double; a quoted 5 is refused for a Long, and a
// bare 5 for a Text.
TEST(AccessExpression, DefaultsAreLiteralsOfTheFieldsType)
{
    struct Case {
        // A view with a length, because the last case has a zero byte inside its quotes. A plain C
        // string would end there, and the case would test an unclosed quote instead.
        std::string_view text;
        int type;
        Storage storage;
        Dialect dialect;
        const char* expected;
    };
    const Dialect S = Dialect::Sqlite;
    const Dialect P = Dialect::Postgres;
    // Access stores True as -1, which becomes 1 in SQLite and TRUE in PostgreSQL, while 2 is
    // neither truth value and is refused. The twenty nines exceed 9223372036854775807, the largest
    // 64-bit integer.
    for (const Case& c : std::vector<Case>{
             {"0", dao::kLong, Storage::Integer, S, "0"},
             {"-12", dao::kInteger, Storage::Integer, S, "-12"},
             {"1.5", dao::kLong, Storage::Integer, S, "refused"},
             {"99999999999999999999", dao::kBigInt, Storage::Integer, S, "refused"},
             {"1.5", dao::kDouble, Storage::Real, S, "1.5"},
             {"0", dao::kCurrency, Storage::Decimal, S, "refused"},
             {"0", dao::kCurrency, Storage::Decimal, P, "0"},
             {"\"N/A\"", dao::kText, Storage::Text, S, "'N/A'"},
             {"'it''s'", dao::kMemo, Storage::Text, P, "'it's'"},
             {"\"5\"", dao::kLong, Storage::Integer, S, "refused"},
             {"5", dao::kText, Storage::Text, S, "refused"},
             {"Yes", dao::kBoolean, Storage::Integer, S, "1"},
             {"False", dao::kBoolean, Storage::Integer, S, "0"},
             {"-1", dao::kBoolean, Storage::Integer, S, "1"},
             {"True", dao::kBoolean, Storage::Integer, P, "TRUE"},
             {"0", dao::kBoolean, Storage::Integer, P, "FALSE"},
             {"2", dao::kBoolean, Storage::Integer, S, "refused"},
             {"True", dao::kLong, Storage::Integer, S, "refused"},
             {"Date()", dao::kDate, Storage::Text, S, "refused"},
             {"Now()", dao::kDate, Storage::Text, P, "refused"},
             {"#1/1/2000#", dao::kDate, Storage::Text, S, "refused"},
             {"1+1", dao::kLong, Storage::Integer, S, "refused"},
             {"=0", dao::kLong, Storage::Integer, S, "refused"},
             {std::string_view("\"a\0b\"", 5), dao::kText, Storage::Text, S, "refused"},
         }) {
        EXPECT_EQ(shown(translateDefault(c.text, ExpressionField{"", "f", c.type, c.storage}, c.dialect)), c.expected)
            << c.text << " type " << c.type;
    }
}

// Names are resolved in two steps: the table lookup finds the tables of FROM, then their columns
// settle which table an unqualified field belongs to. Fields come out qualified by the alias if
// there is one, otherwise by the target's table name.
TEST(AccessExpression, SelectQueriesTranslateWhenPlain)
{
    Table orders;
    orders.name = "Orders";
    orders.sourceName = "Orders";
    for (const auto& [name, type, storage] : {std::tuple{"ID", dao::kLong, Storage::Integer},
                                              std::tuple{"ItemID", dao::kLong, Storage::Integer},
                                              std::tuple{"Note", dao::kText, Storage::Text}}) {
        Column column;
        column.name = column.sourceName = name;
        column.type = type;
        column.storage = storage;
        orders.columns.push_back(column);
    }
    Table items = sampleTable();
    // Only the target name changes. The queries still say Items, so an [Items] in the output would
    // show that a source name had slipped through.
    items.name = "Items_2"; // renamed in the target
    // The result is given a pointer to the table itself, so orders and items must live as long as
    // the translations that use this lookup.
    const TableLookup tables = [&](std::string_view name) -> std::optional<QueryTable> {
        for (const Table* table : {&orders, &items})
            if (table->sourceName == name)
                return QueryTable{table->sourceName, table->name, table};
        // A name that is no table, such as OtherQuery in the cases below, ends here, and its query
        // is refused.
        return std::nullopt;
    };
    struct Case {
        const char* sql;
        Dialect dialect;
        const char* expected;
    };
    const Dialect S = Dialect::Sqlite;
    const Dialect P = Dialect::Postgres;
    // PostgreSQL sorts nulls last in ascending order, Access and SQLite first, hence the NULLS
    // FIRST in one dialect only. In the case with the alias Qty, the bare Qty is still the column
    // of Items, not the alias. The aliases a and A clash because Access does not tell them apart.
    for (const Case& c : std::vector<Case>{
             {"SELECT *\nFROM Orders;", S, "SELECT * FROM [Orders]"},
             {"SELECT Orders.ID, Orders.Note\nFROM Orders\nWHERE Orders.ItemID>3\nORDER BY Orders.ID DESC;", S,
              "SELECT [Orders] . [ID] , [Orders] . [Note] FROM [Orders] WHERE [Orders] . [ItemID] > 3 ORDER BY [Orders] . [ID] DESC"},
             {"SELECT ID FROM Orders ORDER BY ID", P, "SELECT [Orders] . [ID] FROM [Orders] ORDER BY [Orders] . [ID] NULLS FIRST"},
             {"SELECT o.ID, i.Qty AS Amount\nFROM Orders AS o INNER JOIN Items AS i ON o.ItemID = i.Qty;", S,
              "SELECT [o] . [ID] , [i] . [Qty] AS [Amount] FROM [Orders] AS [o] INNER JOIN [Items_2] AS [i] ON [o] . [ItemID] = [i] . [Qty]"},
             {"SELECT [Items].[Qty] FROM (Items LEFT JOIN Orders ON Items.Qty = Orders.ItemID)", S,
              "SELECT [Items_2] . [Qty] FROM ( [Items_2] LEFT JOIN [Orders] ON [Items_2] . [Qty] = [Orders] . [ItemID] )"},
             {"SELECT Orders.ID, Items.Qty FROM Orders, Items", S, "SELECT [Orders] . [ID] , [Items_2] . [Qty] FROM [Orders] , [Items_2]"},
             {"SELECT * FROM Orders, Items", S, "refused"},                                // * names columns otherwise
             {"SELECT Orders.ID, Items.ID FROM Orders, Items", S, "refused"},              // Items has no ID
             {"SELECT ID FROM Orders, Items", S, "SELECT [Orders] . [ID] FROM [Orders] , [Items_2]"}, // one ID only
             {"SELECT Qty FROM Orders AS Qty, Items", S, "SELECT [Items_2] . [Qty] FROM [Orders] AS [Qty] , [Items_2]"},
             {"SELECT Note FROM Orders ORDER BY Note", S, "refused"},                 // text order
             {"SELECT Note FROM Orders WHERE Note = 'a'", S, "refused"},              // case
             {"SELECT Orders.ID, Orders.ID FROM Orders", S, "refused"},               // two columns named ID
             {"SELECT ID+1 AS n FROM Orders", S, "refused"},
             {"SELECT ID > 1 FROM Orders", S, "refused"},                             // no name of its own
             {"SELECT DISTINCT ID FROM Orders", S, "refused"},
             {"SELECT TOP 5 ID FROM Orders", S, "refused"},
             {"SELECT ID FROM Orders GROUP BY ID", S, "refused"},
             {"SELECT ID FROM OtherQuery", S, "refused"},
             {"SELECT ID FROM Orders RIGHT JOIN Items ON Orders.ID = Items.Qty", S, "refused"},
             {"SELECT ID FROM Orders IN 'other.mdb'", S, "refused"},
             {"PARAMETERS x Long;\nSELECT ID FROM Orders WHERE ID = x", S, "refused"},
             {"SELECT ID FROM Orders WHERE ID = [Enter an id]", S, "refused"},
             {"SELECT ID FROM Orders\nUNION SELECT ID FROM Orders", S, "refused"},
             {"SELECT ID FROM Orders AS a, Orders AS A", S, "refused"},
         }) {
        EXPECT_EQ(shown(translateSelect(c.sql, c.dialect, tables)), c.expected) << c.sql;
    }
}

} // namespace
