// The SQLite target on a plan made by hand, for what the real files do not hold: defaults and
// checks in the table definitions, a check that records break (the table made again without it,
// the file still whole), views that read, and a view that SQLite refuses (reported, left out);
// and a plan of more tables than SQLite is shown at once, whose schema comes out whole and in the
// order of its statements.

#include "convert/sqlite_target.h"
#include "platform/dao/field_type.h"
#include "sqlite_file.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

using namespace kova::convert;
using kova::convert::test::SqliteFile;
using kova::test::ScratchFolder;
namespace dao = kova::dao;

// The same text goes into name and sourceName, so this test cannot tell which of the two a
// statement or a message uses.
Column column(const char* name, int type, Storage storage)
{
    Column c;
    c.name = c.sourceName = name;
    c.type = type;
    c.storage = storage;
    return c;
}

// Gives each token's kind apart from its text and writes no quotes or spaces, so those in the
// expected statements are the target's work: the Name Qty comes back as "Qty" in double quotes,
// the Text it's as 'it''s'.
SqlText tokens(std::initializer_list<std::pair<SqlToken::Kind, const char*>> list)
{
    SqlText sql;
    for (const auto& [kind, text] : list)
        sql.push_back({kind, text});
    return sql;
}

constexpr auto W = SqlToken::Kind::Word;
constexpr auto N = SqlToken::Kind::Name;
constexpr auto T = SqlToken::Kind::Text;
constexpr auto D = SqlToken::Kind::Number;

// The order of the tables matters: the foreign key of Orders names Items by its place, 0, and the
// test loads tables[0] and tables[1] by the same numbers.
Plan samplePlan()
{
    Plan plan;
    Table items;
    items.name = items.sourceName = "Items";
    items.columns = {column("ID", dao::kLong, Storage::Integer), column("Qty", dao::kLong, Storage::Integer),
                     column("Note", dao::kText, Storage::Text)};
    items.columns[0].notNull = true;
    // Key columns are given as indexes into columns, with one entry in primaryKeyDescending for
    // each of them.
    items.primaryKey = {0};
    items.primaryKeyDescending = {false};
    // Neither default shows in the records read back, only in the table definition, because load
    // hands over a value for every column.
    items.columns[1].defaultValue = tokens({{D, "-5"}});
    items.columns[2].defaultValue = tokens({{T, "it's"}});
    // A check holds the table or column it belongs to, the rule as the source wrote it, and the
    // rule as tokens. The report quotes the source text; the tokens become the CHECK. This one
    // survives, as 1, 7 and -2 are all at least -10.
    items.checks.push_back({"Qty", ">=-10", tokens({{N, "Qty"}, {W, ">="}, {D, "-10"}})});
    // broken by the record with Qty 7
    items.checks.push_back({"Items", "[Qty]<5", tokens({{N, "Qty"}, {W, "<"}, {D, "5"}})});
    plan.tables.push_back(items);

    Table orders;
    orders.name = orders.sourceName = "Orders";
    orders.columns = {column("ID", dao::kLong, Storage::Integer), column("Item", dao::kLong, Storage::Integer)};
    // Column 1 of Orders (Item) refers to column 0 (ID) of table 0 (Items). Only the second of the
    // three flags is set, and the statement expected below has ON DELETE CASCADE and no other
    // action.
    orders.foreignKeys.push_back({"ItemsOrders", {1}, 0, {0}, false, true, false});
    plan.tables.push_back(orders);

    // With the records loaded below, IN (1, 7) leaves out order 12, whose item has Qty -2, and
    // DESC puts order 11 before order 10, so both the filter and the order show in the rows.
    plan.views.push_back({"Big orders", "Big orders",
                          tokens({{W, "SELECT"}, {N, "o"}, {W, "."}, {N, "ID"}, {W, ","}, {N, "i"}, {W, "."}, {N, "Qty"},
                                  {W, "FROM"}, {N, "Orders"}, {W, "AS"}, {N, "o"}, {W, "INNER JOIN"}, {N, "Items"}, {W, "AS"},
                                  {N, "i"}, {W, "ON"}, {N, "o"}, {W, "."}, {N, "Item"}, {W, "="}, {N, "i"}, {W, "."}, {N, "ID"},
                                  {W, "WHERE"}, {N, "i"}, {W, "."}, {N, "Qty"}, {W, "IN"}, {W, "("}, {D, "1"}, {W, ","}, {D, "7"},
                                  {W, ")"}, {W, "ORDER BY"}, {N, "o"}, {W, "."}, {N, "ID"}, {W, "DESC"}})});
    // SQLite does not look up the columns when it creates a view, so a missing one comes out only
    // when the view is used.
    plan.views.push_back({"Wrong", "Wrong", tokens({{W, "SELECT"}, {N, "Missing"}, {W, "FROM"}, {N, "Items"}})});
    return plan;
}

// A record may be shorter than the table: the values left over keep the state of a new
// StoredValue, which the test reads back as NULL in Note. It must not be longer, since values has
// one place for each column.
void load(SqliteTarget& target, const Table& table, const std::vector<std::vector<std::int64_t>>& records)
{
    target.beginRecords(table);
    for (const std::vector<std::int64_t>& record : records) {
        std::vector<StoredValue> values(table.columns.size());
        for (std::size_t i = 0; i < record.size(); ++i) {
            values[i].kind = StoredValue::Kind::Integer;
            values[i].integer = record[i];
        }
        target.addRecord(values);
    }
}

TEST(SqliteTarget, DefaultsChecksAndViews)
{
    const ScratchFolder folder;
    const Plan plan = samplePlan();
    std::vector<NotKept> broken;
    {
        // The inner block ends the target's life before SqliteFile opens the same path, so the
        // checks below see the finished file; broken is declared outside to outlive it.
        SqliteTarget target(folder / "out.sqlite", false);
        target.createTables(plan);
        // Only the record {2, 7} breaks Qty<5, hence the count of 1 in the reason expected below.
        load(target, plan.tables[0], {{1, 1}, {2, 7}, {3, -2}});
        load(target, plan.tables[1], {{10, 1}, {11, 2}, {12, 3}});
        broken = target.complete(plan);
        target.finish();
    }
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].what, "validation rule [Qty]<5 of table Items");
    EXPECT_NE(broken[0].reason.find("1 records break it"), std::string::npos) << broken[0].reason;
    EXPECT_EQ(broken[1].what, "query Wrong");
    EXPECT_NE(broken[1].reason.find("no such column: Missing"), std::string::npos) << broken[1].reason;

    const SqliteFile file(folder / "out.sqlite");
    // Rows without sql are the indexes that SQLite makes for itself. In rowid order Items follows
    // Orders although the plan has it first, because it was made again without the broken check;
    // the foreign key of Orders must still name Items after that. The view Wrong must be absent.
    EXPECT_EQ(file.rows("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'access%' ORDER BY rowid"),
              (std::vector<std::string>{
                  "table|Orders|CREATE TABLE \"Orders\" (\"ID\" INTEGER, \"Item\" INTEGER, CONSTRAINT \"ItemsOrders\" FOREIGN KEY "
                  "(\"Item\") REFERENCES \"Items\" (\"ID\") ON DELETE CASCADE)",
                  "table|Items|CREATE TABLE \"Items\" (\"ID\" INTEGER NOT NULL, \"Qty\" INTEGER DEFAULT (-5), \"Note\" TEXT "
                  "DEFAULT ('it''s'), PRIMARY KEY (\"ID\"), CONSTRAINT \"Qty\" CHECK (\"Qty\" >= -10))",
                  "view|Big orders|CREATE VIEW \"Big orders\" AS SELECT \"o\".\"ID\", \"i\".\"Qty\" FROM \"Orders\" AS \"o\" INNER "
                  "JOIN \"Items\" AS \"i\" ON \"o\".\"Item\" = \"i\".\"ID\" WHERE \"i\".\"Qty\" IN (1, 7) ORDER BY \"o\".\"ID\" DESC",
              }));
    EXPECT_EQ(file.rows("SELECT * FROM \"Big orders\""), (std::vector<std::string>{"11|7", "10|1"}));
    // All three records outlive the remake of the table, the one that broke the check included,
    // and Note stays NULL instead of taking its default.
    EXPECT_EQ(file.rows("SELECT * FROM Items ORDER BY ID"), (std::vector<std::string>{"1|1|NULL", "2|7|NULL", "3|-2|NULL"}));
    EXPECT_EQ(file.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(file.rows("PRAGMA foreign_key_check"), std::vector<std::string>{});
}

// 700 tables, each with an index and a foreign key to the one before: SQLite is shown a few
// hundred tables at a time (sqlite_schema_window.h), and the file's schema is the same as one
// statement after the other would make: every table, the one made again for its broken check
// after them (as its rebuild leaves it), then the indexes and the side tables, in that order.
TEST(SqliteTarget, ManyTablesComeOutInTheOrderOfTheirStatements)
{
    constexpr int kTables = 700;
    constexpr int kBroken = 500;    // its check is broken by its record
    constexpr int kOrphan = 650;    // its record refers to no record of the table before it
    Plan plan;
    for (int i = 0; i < kTables; ++i) {
        Table table;
        table.name = table.sourceName = "t" + std::to_string(i);
        table.columns = {column("Id", dao::kLong, Storage::Integer), column("Parent", dao::kLong, Storage::Integer)};
        table.primaryKey = {0};
        table.primaryKeyDescending = {false};
        table.indexes.push_back({table.name + ".Parent", false, {1}, {false}});
        if (i > 0)
            table.foreignKeys.push_back({table.name + "_parent", {1}, i - 1, {0}, false, false, false});
        if (i == kBroken)
            table.checks.push_back({"Id", "<0", tokens({{N, "Id"}, {W, "<"}, {D, "0"}})});
        plan.tables.push_back(table);
    }
    const ScratchFolder folder;
    std::vector<NotKept> broken;
    std::vector<std::int64_t> readBack;
    {
        SqliteTarget target(folder / "out.sqlite", false);
        target.createTables(plan);
        for (int i = 0; i < kTables; ++i)
            load(target, plan.tables[i], {{1, i == kOrphan ? 99 : 1}});
        broken = target.complete(plan);
        for (const Table& table : plan.tables) {
            std::int64_t records = 0;
            target.readBack(table, [&](std::span<const StoredValue>) { ++records; });
            readBack.push_back(records);
        }
        target.finish();
    }
    EXPECT_EQ(readBack, std::vector<std::int64_t>(kTables, 1));
    ASSERT_EQ(broken.size(), 2u);
    EXPECT_EQ(broken[0].what, "validation rule <0 of table t500");
    EXPECT_EQ(broken[1].what, "foreign key of table t650 to table t649");

    std::vector<std::string> expected;
    for (int i = 0; i < kTables; ++i)
        if (i != kBroken)
            expected.push_back("table|t" + std::to_string(i));
    expected.push_back("table|t" + std::to_string(kBroken));
    for (int i = 0; i < kTables; ++i)
        expected.push_back("index|t" + std::to_string(i) + ".Parent");
    expected.insert(expected.end(), {"table|access_queries", "table|access_properties"});
    const SqliteFile file(folder / "out.sqlite");
    EXPECT_EQ(file.rows("SELECT type, name FROM sqlite_master ORDER BY rowid"), expected);
    EXPECT_EQ(file.rows("SELECT sql FROM sqlite_master WHERE name = 't650'"),
              std::vector<std::string>{"CREATE TABLE \"t650\" (\"Id\" INTEGER, \"Parent\" INTEGER, PRIMARY KEY (\"Id\"), "
                                       "CONSTRAINT \"t650_parent\" FOREIGN KEY (\"Parent\") REFERENCES \"t649\" (\"Id\"))"});
    EXPECT_EQ(file.rows("SELECT Parent FROM t650"), std::vector<std::string>{"99"});
    EXPECT_EQ(file.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(file.rows("PRAGMA foreign_key_check"), std::vector<std::string>{"t650|1|t649|0"});
}

} // namespace
