// The PostgreSQL target on plans made here, against the private server: values of every kind at
// their edges read back in their stored forms; defaults, checks, foreign keys and views each
// kept or reported; long constraint names cut and kept apart; nothing left without finish().

#include "convert/pg_connection.h"
#include "convert/postgres_error.h"
#include "convert/postgres_target.h"
#include "convert/table_digest.h"
#include "platform/dao/field_type.h"
#include "support/postgres_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kova::convert {
namespace {

using test::sharedPostgresServer;

// Loads plans built by hand into fresh databases through PostgresTarget and examines what
// PostgreSQL then holds. A load goes through createTables, then beginRecords and addRecord for
// each table, then complete, which returns what could not be kept, and finish, which makes the
// schema stay; readBack comes between the last two. TableDigest is fed the records sent and the
// records read back so that both sides can be compared, and a separate PgConnection reads the
// system catalogs. The small functions here build values, columns and SQL tokens. The bytes of a
// text value view its own string, so they must be pointed anew after a copy.
StoredValue integer(std::int64_t v)
{
    StoredValue value;
    value.kind = StoredValue::Kind::Integer;
    value.integer = v;
    return value;
}

StoredValue real(double v)
{
    StoredValue value;
    value.kind = StoredValue::Kind::Real;
    value.real = v;
    return value;
}

// Serves for decimals, dates, JSON and, with the kind given, binary data. The string is stored
// first and bytes is then set to view it; the other order would leave the view on the empty
// string. A copy's view still refers to the string of the value it was copied from, which is why
// the tests assign bytes again.
StoredValue text(std::string_view v, StoredValue::Kind kind = StoredValue::Kind::Text)
{
    StoredValue value;
    value.kind = kind;
    value.own = v;
    value.bytes = value.own;
    return value;
}

// A default StoredValue is Null; the first test relies on the same when it makes a record of the
// right size and fills in one column.
StoredValue null()
{
    return {};
}

// Precision and scale of 0 stand for a decimal that states neither: the Plain column below is
// expected as numeric with no limits, the Decimal one with 28 and 10 as numeric(28,10).
Column column(const std::string& name, int type, Storage storage, int precision = 0, int scale = 0)
{
    Column c;
    c.name = c.sourceName = name;
    c.type = type;
    c.storage = storage;
    c.precision = precision;
    c.scale = scale;
    return c;
}

// Words for failure messages. A real is printed with six decimals, so a very small number reads as
// zero here although same tells the two apart. A blob is given by its length because its bytes may
// not be printable.
std::string describe(const StoredValue& value)
{
    switch (value.kind) {
    case StoredValue::Kind::Null: return "Null";
    case StoredValue::Kind::Integer: return "Integer " + std::to_string(value.integer);
    case StoredValue::Kind::Real: return "Real " + std::to_string(value.real) + (std::signbit(value.real) ? " (-)" : "");
    case StoredValue::Kind::Text: return "Text '" + std::string(value.bytes) + "'";
    case StoredValue::Kind::Blob: return "Blob of " + std::to_string(value.bytes.size());
    }
    return "?";
}

// Stricter than comparing numbers: the kinds must agree first, as the kind says which member holds
// the value.
bool same(const StoredValue& a, const StoredValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case StoredValue::Kind::Integer: return a.integer == b.integer;
    // Compares the bits, so 0.0 and -0.0 are different, which the operator == would call equal.
    case StoredValue::Kind::Real: return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
    case StoredValue::Kind::Text:
    case StoredValue::Kind::Blob: return a.bytes == b.bytes;
    case StoredValue::Kind::Null: break;
    }
    return true;
}

// One column of each kind; each value in a record of its own, the other columns Null.
TEST(PostgresTarget, EveryKindReadsBackInItsStoredForm)
{
    // Holds each of the 256 byte values once, the zero byte included, so that the binary column is
    // tried with all of them.
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    // A column, the values sent through it, and the type that PostgreSQL is expected to report for
    // it.
    struct Case {
        Column column;
        std::vector<StoredValue> values;
        const char* type;
    };
    // The values sit at the limits of their types. Currency, for example, is a 64-bit integer
    // divided by 10000, so its largest value is 922337203685477.5807. A float is widened to double
    // and must come back as that same double. NaN is sent as the text nan even in a Real column
    // and has to return as text, since same compares kinds.
    std::vector<Case> cases{
        {column("YesNo", dao::kBoolean, Storage::Integer), {integer(0), integer(1)}, "boolean"},
        {column("Byte", dao::kByte, Storage::Integer), {integer(0), integer(255)}, "smallint"},
        {column("Integer", dao::kInteger, Storage::Integer), {integer(-32768), integer(32767)}, "smallint"},
        {column("Long", dao::kLong, Storage::Integer), {integer(std::numeric_limits<std::int32_t>::min())}, "integer"},
        {column("Large", dao::kBigInt, Storage::Integer),
         {integer(std::numeric_limits<std::int64_t>::min()), integer(std::numeric_limits<std::int64_t>::max())}, "bigint"},
        {column("Single", dao::kSingle, Storage::Real),
         {real(0.1f), real(std::numeric_limits<float>::max()), real(std::numeric_limits<float>::denorm_min()), real(-2.5f),
          real(std::numeric_limits<double>::infinity()), text("nan"), real(0)},
         "real"},
        {column("Double", dao::kDouble, Storage::Real),
         {real(0.1), real(std::numeric_limits<double>::denorm_min()), real(-1.5e300), real(-std::numeric_limits<double>::infinity()),
          text("nan"), real(123456789.123456789)},
         "double precision"},
        {column("Currency", dao::kCurrency, Storage::Decimal),
         {text("-922337203685477.5808"), text("922337203685477.5807"), text("0.0000"), text("3.5000")}, "numeric(19,4)"},
        {column("Decimal", dao::kDecimal, Storage::Decimal, 28, 10), {text("123.4560000000"), text("-0.0000000001")},
         "numeric(28,10)"},
        {column("Plain", dao::kDecimal, Storage::Decimal), {text("3.14"), text("-12.340")}, "numeric"},
        {column("Date", dao::kDate, Storage::Text),
         {text("0001-01-01T00:00:00"), text("0999-12-31T23:59:59.999"), text("1899-12-30T00:00:00"),
          text("2020-02-29T12:00:00.100"), text("9999-12-31T23:59:59.990"), text("1900-01-01T00:00:00.001")},
         "timestamp without time zone"},
        {column("Extended", dao::kDateTimeExtended, Storage::Text), {text("2021-06-14T22:45:12.3456789"), text("0001-01-01T00:00:00")},
         "text"},
        {column("Guid", dao::kGuid, Storage::Text), {text("{8E39276A-BCA8-4AC4-891E-49911D8438DD}")}, "uuid"},
        {column("Memo", dao::kMemo, Storage::Text),
         {text(""), text("tab\there\nline\\N back\\slash \r"), text("Grüße 😀 €"), text(std::string(100000, 'x'))}, "text"},
        {column("Ole", dao::kLongBinary, Storage::Blob), {text("", StoredValue::Kind::Blob), text(allBytes, StoredValue::Kind::Blob)},
         "bytea"},
        {column("Attachments", dao::kAttachment, Storage::Json), {text("[{\"b\": 1,  \"a\": [1,2]}]"), text("[]")}, "json"},
    };
    // The values' bytes point into their own text, which copying into the cases moved.
    for (Case& c : cases)
        for (StoredValue& value : c.values)
            value.bytes = value.own;
    Plan plan;
    Table table;
    table.name = table.sourceName = "Every kind";
    // The columns are added in the order of the cases, so one index c serves the case, the column
    // and the place in a record.
    for (const Case& c : cases)
        table.columns.push_back(c.column);
    plan.tables.push_back(table);

    const std::string database = sharedPostgresServer().freshDatabase();
    TableDigest written;
    {
        // The block ends the target before the catalogs are read through another connection.
        PostgresTarget target(database, "kinds");
        target.createTables(plan);
        target.beginRecords(plan.tables[0]);
        for (std::size_t c = 0; c < cases.size(); ++c) {
            for (const StoredValue& value : cases[c].values) {
                // The record begins with Null in all columns and gets its one value at the column
                // of the case.
                std::vector<StoredValue> record(cases.size());
                record[c] = value;
                // The copied value still views the text held in the cases; this makes the record
                // view its own copy.
                record[c].bytes = record[c].own;
                target.addRecord(record);
                // The digest is fed the very record that the target was given, before the loop
                // goes on to the next value.
                written.add(record);
            }
        }
        // This plan has no defaults, rules, keys or views, and the values suit their columns, so
        // there is nothing to report.
        EXPECT_TRUE(target.complete(plan).empty());
        TableDigest readBack;
        target.readBack(plan.tables[0], [&](std::span<const StoredValue> record) {
            readBack.add(record);
            // Each value is in the record of its own: the one that is not Null, found by its
            // column and compared with the one sent.
            for (std::size_t c = 0; c < record.size(); ++c) {
                // Skips the Nulls that fill the rest of the record. A value wrongly turned into
                // Null is passed over here too and is left to the digests.
                if (record[c].kind == StoredValue::Kind::Null)
                    continue;
                bool found = false;
                for (const StoredValue& value : cases[c].values)
                    found = found || same(value, record[c]);
                EXPECT_TRUE(found) << cases[c].column.name << ": " << describe(record[c]);
            }
        });
        // The callback judges the values that arrive and says nothing of a record that does not
        // come back; comparing the digests covers both sides as a whole.
        EXPECT_TRUE(readBack == written);
        target.finish();
    }
    PgConnection connection(database);
    // System columns have numbers below 1 and are left out. The type modifier is what adds
    // precision and scale, as in numeric(19,4). The table name is quoted inside the regclass text
    // because it has a space and a capital letter.
    const std::vector<PgRow> types = connection.query(
        "SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = 'kinds.\"Every kind\"'::regclass "
        "AND attnum > 0 ORDER BY attnum");
    // Asserted because the loop below indexes both lists with the same number.
    ASSERT_EQ(types.size(), cases.size());
    for (std::size_t c = 0; c < cases.size(); ++c)
        EXPECT_EQ(types[c], (PgRow{cases[c].column.name, cases[c].type}));
    // The JSON text as it was sent, spaces and order of keys kept.
    EXPECT_EQ(connection.query("SELECT \"Attachments\"::text FROM kinds.\"Every kind\" WHERE \"Attachments\"::text LIKE '[{%'"),
              (std::vector<PgRow>{{"[{\"b\": 1,  \"a\": [1,2]}]"}}));
}

// A value the column cannot hold stops the load with the table and field named; the schema
// is not left behind.
TEST(PostgresTarget, ValuesPostgresqlCannotHoldAreNamed)
{
    // The reason is the part of the message that follows the table, beginning with the field.
    struct Case {
        Column column;
        StoredValue value;
        const char* reason;
    };
    // 700000 days are about 1916 years, so the first value lies before the year 1. The second is a
    // fraction for a whole-number column: it has to be refused, not rounded.
    const std::vector<Case> cases{
        {column("Day", dao::kDate, Storage::Text), text("-700000"), "field 'Day': the date -700000 (days since 1899-12-30) has no calendar date"},
        {column("Count", dao::kLong, Storage::Integer), real(1.5), "field 'Count': a value that is a floating-point number does not fit"},
    };
    const std::string database = sharedPostgresServer().freshDatabase();
    for (const Case& c : cases) {
        Plan plan;
        Table table;
        // The two names differ so that the test can tell which one the message uses: it must be
        // the source name, Values.
        table.name = "Target name";
        table.sourceName = "Values";
        table.columns = {c.column};
        plan.tables.push_back(table);
        // Stays empty when nothing is thrown, and then the search for the reason fails.
        std::string failure;
        // The whole load is inside the try, so it does not matter which call reports the value.
        // Leaving the block destroys the target before the check that its schema is gone.
        try {
            PostgresTarget target(database, "failing");
            target.createTables(plan);
            target.beginRecords(plan.tables[0]);
            StoredValue record[] = {c.value};
            // The element is a copy of the value in the case, so its view is set to its own string
            // before the target reads it.
            record[0].bytes = record[0].own;
            target.addRecord(record);
            target.complete(plan);
            target.finish();
        } catch (const PostgresError& e) {
            failure = e.what();
        }
        // A search and not an equality, since the message may say more before and after this part.
        EXPECT_NE(failure.find(std::string("table 'Values', ") + c.reason), std::string::npos) << failure;
        // Both cases use the same schema name, so a schema left by the first would also stand in
        // the way of the second.
        EXPECT_EQ(PgConnection(database).query("SELECT count(*) FROM pg_namespace WHERE nspname = 'failing'"),
                  (std::vector<PgRow>{{"0"}}));
    }
}

// A column whose values are text where its type says Long Integer (the version history of an
// append-only memo) becomes a text column before its first value, reported; the values read back
// the same. A text after a number cannot change it any more and stops the load.
TEST(PostgresTarget, AColumnTakesTheTypeOfItsValuesBeforeItsFirstOne)
{
    Plan plan;
    Table table;
    table.name = table.sourceName = "Memos";
    // Both columns are declared Long Integer, but History will be given text.
    table.columns = {column("Id", dao::kLong, Storage::Integer), column("History", dao::kLong, Storage::Integer)};
    plan.tables.push_back(table);
    const std::string database = sharedPostgresServer().freshDatabase();
    // The first record has Null for History, which must not settle the type: the text in the
    // second record is the first real value and makes the column a text column.
    const std::vector<std::vector<StoredValue>> records{{integer(1), null()}, {integer(2), text("[{\"text\": \"a\"}]")},
                                                        {integer(3), text("[]")}};
    TableDigest written, readBack;
    {
        PostgresTarget target(database, "retyped");
        target.createTables(plan);
        target.beginRecords(plan.tables[0]);
        // The record is taken by value because its views are changed, and so that they refer to
        // the strings of this copy.
        for (std::vector<StoredValue> record : records) {
            for (StoredValue& value : record)
                value.bytes = value.own;
            target.addRecord(record);
            written.add(record);
        }
        const std::vector<NotKept> notKept = target.complete(plan);
        // Asserted, as the next line reads the first entry.
        ASSERT_EQ(notKept.size(), 1u);
        EXPECT_EQ(notKept[0].what, "type of field History of table Memos");
        // The values must come back as the text that was sent, although the plan still says Long
        // Integer for the column.
        target.readBack(plan.tables[0], [&](std::span<const StoredValue> record) { readBack.add(record); });
        target.finish();
    }
    // Compares all three records, so the Null written before the change of type is covered as
    // well.
    EXPECT_TRUE(readBack == written);
    EXPECT_EQ(PgConnection(database).query("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                           "WHERE attrelid = 'retyped.\"Memos\"'::regclass AND attname = 'History'"),
              (std::vector<PgRow>{{"text"}}));

    // The other half of the rule, in a schema of its own. It needs no cleaning up: finish is not
    // called, so nothing of it stays.
    PostgresTarget target(database, "not_retyped");
    target.createTables(plan);
    target.beginRecords(plan.tables[0]);
    // The 5 settles History as a number column, so the text in the next record comes too late.
    const StoredValue first[] = {integer(1), integer(5)};
    target.addRecord(first);
    StoredValue second[] = {integer(2), text("[]")};
    second[1].bytes = second[1].own;
    // The error must come from addRecord itself, at the value concerned, and not later from
    // complete.
    EXPECT_THROW(target.addRecord(second), PostgresError);
}

// A text column one of whose values holds a zero character becomes bytea of every text's UTF-8
// bytes, those written before it too, reported; every value reads back as the same text. So does
// a column that took the type text from its values first.
TEST(PostgresTarget, ATextWithAZeroCharacterMakesItsColumnByteaOfTheTexts)
{
    struct Case {
        Column column;
        std::vector<StoredValue> values;
    };
    // The length is 3 for cut, 1 for the zero character and 4 for here. Without it, the string
    // would end at the zero and hold only cut.
    const std::string nul("cut\0here", 8);
    // Note has texts before and after the zero character, a Null and an empty text. Its last value
    // spells a backslash, an x and two zeros as ordinary characters, which must not be taken for
    // an escaped byte. First meets the zero in its very first value. History goes from integer to
    // text and then to bytea.
    const std::vector<Case> cases{
        {column("Note", dao::kMemo, Storage::Text), {text("before"), text(nul), null(), text(""), text("Ünï\\x00")}},
        {column("First", dao::kText, Storage::Text), {text(std::string(1, '\0')), text("after")}},
        {column("History", dao::kLong, Storage::Integer), {null(), text("[]"), text(nul)}},
    };
    const std::string database = sharedPostgresServer().freshDatabase();
    // Numbers the schemas nul1, nul2 and nul3: the cases share one database, and a schema that
    // exists already is refused.
    int schema = 0;
    for (const Case& c : cases) {
        Plan plan;
        Table table;
        table.name = table.sourceName = "Texts";
        table.columns = {column("Id", dao::kLong, Storage::Integer), c.column};
        plan.tables.push_back(table);
        const std::string name = "nul" + std::to_string(++schema);
        TableDigest written, readBack;
        PostgresTarget target(database, name);
        target.createTables(plan);
        target.beginRecords(plan.tables[0]);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            StoredValue record[] = {integer(static_cast<std::int64_t>(i)), c.values[i]};
            record[1].bytes = record[1].own;
            target.addRecord(record);
            written.add(record);
        }
        const std::vector<NotKept> notKept = target.complete(plan);
        // Asserted because back is called on the list next. The number of entries is left open,
        // since a column that changed its type earlier may have reported that too.
        ASSERT_FALSE(notKept.empty()) << c.column.name;
        EXPECT_EQ(notKept.back().what, "type of field " + c.column.name + " of table Texts");
        EXPECT_NE(notKept.back().reason.find("zero character"), std::string::npos) << notKept.back().reason;
        target.readBack(plan.tables[0], [&](std::span<const StoredValue> record) { readBack.add(record); });
        target.finish();
        EXPECT_TRUE(readBack == written) << c.column.name;
        // The target is still alive here, but finish has been called, so another connection can
        // already see the table.
        EXPECT_EQ(PgConnection(database).query("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" +
                                               name + ".\"Texts\"'::regclass AND attname = $1",
                                               {c.column.name}),
                  (std::vector<PgRow>{{"bytea"}}));
    }
}

// The words are C strings and end at their first zero character; a token that has to contain one
// is added to the result by hand, as the Nul rule below does.
SqlText tokens(std::initializer_list<std::pair<SqlToken::Kind, const char*>> list)
{
    SqlText text;
    for (const auto& [kind, word] : list)
        text.push_back({kind, word});
    return text;
}

// Defaults, checks, foreign keys and views: those the records and the server accept are kept,
// the others reported and rolled back alone; names too long for PostgreSQL are cut between
// characters and kept apart; descriptions are comments.
TEST(PostgresTarget, ConstraintsAndViewsAreKeptOrReported)
{
    using K = SqlToken::Kind;
    // One parent and one child table carry for each sort of rule something that can be kept and
    // something that cannot, so a refusal has to leave its neighbours in place.
    Plan plan;
    Table parent;
    parent.name = parent.sourceName = "Parent";
    parent.columns = {column("Id", dao::kLong, Storage::Integer), column("Code", dao::kText, Storage::Text)};
    parent.columns[0].notNull = true;
    // Keys and indexes name their columns by position from 0, so this is Id.
    parent.primaryKey = {0};
    parent.primaryKeyDescending = {false};
    // Unique, on column 1, Code, and descending, which gives the UNIQUE and the DESC in the index
    // definition expected further down.
    parent.indexes.push_back({"Parent.Code", true, {1}, {true}});
    Table child;
    child.name = child.sourceName = "Child";
    child.columns = {column("Id", dao::kLong, Storage::Integer), column("ParentId", dao::kLong, Storage::Integer),
                     column("OtherId", dao::kLong, Storage::Integer), column("Amount", dao::kCurrency, Storage::Decimal),
                     column("Note", dao::kText, Storage::Text)};
    // Amount gets a number and Note a text whose quote must be doubled in SQL; both are kept. The
    // text for the Long Integer OtherId is no number, so PostgreSQL refuses it and it has to be
    // reported.
    child.columns[3].defaultValue = tokens({{K::Number, "0"}});
    child.columns[4].defaultValue = tokens({{K::Text, "it's"}});
    child.columns[2].defaultValue = tokens({{K::Text, "no number"}});
    std::string longName;
    for (int i = 0; i < 35; ++i)
        longName += "é"; // 70 bytes: cut to 31 characters, 62 bytes
    child.checks.push_back({longName + "A", "[Amount] >= 0", tokens({{K::Name, "Amount"}, {K::Word, ">="}, {K::Number, "0"}})});
    // The fourth child record has an Amount of 12.0000, so this rule is broken while the one
    // before it still holds.
    child.checks.push_back({"Small", "[Amount] < 10", tokens({{K::Name, "Amount"}, {K::Word, "<"}, {K::Number, "10"}})});
    // Built in two steps, as the helper would cut the text at its zero character; the length of 3
    // keeps all of it.
    SqlText nul = tokens({{K::Name, "Note"}, {K::Word, "<>"}});
    nul.push_back({K::Text, std::string("a\0b", 3)});
    child.checks.push_back({"Nul", "[Note] <> 'a'", nul});
    // Reads as column 1 of the child, ParentId, referring to column 0 of table 0, the Id of
    // Parent. The first flag is the one that shows as ON UPDATE CASCADE below. The name shares its
    // first 35 characters with that of the first rule, so once cut the two would be the same.
    child.foreignKeys.push_back({longName + "B", {1}, 0, {0}, true, false, false});
    // Column 2 is OtherId, whose value 99 in the fourth record has no parent.
    child.foreignKeys.push_back({"Broken", {2}, 0, {0}, false, true, false});
    // The foreign keys refer to tables by their place in this list, so Parent must come first.
    plan.tables = {parent, child};
    plan.views.push_back({"Coded", "Coded query",
                          tokens({{K::Word, "SELECT"}, {K::Name, "Id"}, {K::Word, "FROM"}, {K::Name, "Parent"}, {K::Word, "WHERE"},
                                  {K::Name, "Code"}, {K::Word, "="}, {K::Text, "it's"}})});
    // The plan has no table called Nope, so the server itself refuses this view; the Coded view
    // added before it must survive that.
    plan.views.push_back({"Missing", "Missing query", tokens({{K::Word, "SELECT"}, {K::Word, "*"}, {K::Word, "FROM"}, {K::Name, "Nope"}})});
    // An empty field name makes this a property of the table itself. The quotes in the text test
    // its escaping, as it also becomes a comment on the table.
    plan.properties.push_back({"Child", "", "Description", "Lines of an order; it's 'quoted'"});
    plan.properties.push_back({"Child", "Amount", "Description", "In euro"});
    plan.properties.push_back({"Child", "Amount", "ValidationRule", ">= 0"});

    const std::string database = sharedPostgresServer().freshDatabase();
    std::vector<NotKept> notKept;
    {
        PostgresTarget target(database, "rules");
        target.createTables(plan);
        target.beginRecords(plan.tables[0]);
        for (int id = 1; id <= 3; ++id) {
            // Only record 1 has the code that the Coded view looks for. The other codes carry
            // their number because the index on Code is unique.
            const StoredValue record[] = {integer(id), text(id == 1 ? "it's" : "other " + std::to_string(id))};
            std::vector<StoredValue> values(std::begin(record), std::end(record));
            for (StoredValue& v : values)
                v.bytes = v.own;
            target.addRecord(values);
        }
        target.beginRecords(plan.tables[1]);
        for (int id = 1; id <= 4; ++id) {
            // The ids 1 to 4 give the parents 2, 3, 1 and 2, all of which exist. Record 4 alone
            // breaks things: its OtherId 99 has no parent and its 12.0000 is not below 10.
            std::vector<StoredValue> values = {integer(id), integer(id % 3 + 1), integer(id == 4 ? 99 : 1),
                                               text(id == 4 ? "12.0000" : "1.5000"), null()};
            for (StoredValue& v : values)
                v.bytes = v.own;
            target.addRecord(values);
        }
        notKept = target.complete(plan);
        target.finish();
    }
    ASSERT_EQ(notKept.size(), 5u);
    EXPECT_EQ(notKept[0].what, "default value of field OtherId of table Child");
    EXPECT_NE(notKept[0].reason.find("no number"), std::string::npos) << notKept[0].reason;
    EXPECT_EQ(notKept[1].what, "validation rule [Amount] < 10 of table Child");
    EXPECT_EQ(notKept[1].reason, "records of the table break it");
    EXPECT_EQ(notKept[2].what, "validation rule [Note] <> 'a' of table Child");
    EXPECT_NE(notKept[2].reason.find("NUL character"), std::string::npos) << notKept[2].reason;
    // After the erasure the later entries move down by one, so the relationship is now at index 2
    // and the query at index 3.
    notKept.erase(notKept.begin() + 2);
    EXPECT_EQ(notKept[2].what, "relationship Broken");
    EXPECT_EQ(notKept[2].reason, "1 records of table Child refer to no record of table Parent by PostgreSQL's comparison, "
                                 "which tells case apart where Access does not; it is no foreign key");
    EXPECT_EQ(notKept[3].what, "query Missing query as a view");
    EXPECT_NE(notKept[3].reason.find("\"Nope\" does not exist"), std::string::npos) << notKept[3].reason;

    PgConnection connection(database);
    // PostgreSQL allows names of 63 bytes and this letter takes 2 in UTF-8: 31 of them make 62
    // bytes, and one more would make 64.
    std::string cut;
    for (int i = 0; i < 31; ++i)
        cut += "é";
    // The suffix needs 2 bytes, and 62 plus 2 would be too long, so one more letter goes: 30
    // letters and _2 make 62 bytes again.
    std::string cutShorter;
    for (int i = 0; i < 30; ++i)
        cutShorter += "é";
    // The C collation compares bytes, which makes the order independent of the server's locale: P
    // comes before the accented letter, and the underscore of the suffix before a further accented
    // letter. The rules Small and Nul and the key Broken must be missing from the list.
    EXPECT_EQ(connection.query("SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) FROM pg_constraint "
                               "WHERE connamespace = 'rules'::regnamespace ORDER BY conname COLLATE \"C\""),
              (std::vector<PgRow>{
                  {"rules.\"Parent\"", "Parent_pkey", "PRIMARY KEY (\"Id\")"},
                  {"rules.\"Child\"", cutShorter + "_2", "FOREIGN KEY (\"ParentId\") REFERENCES rules.\"Parent\"(\"Id\") ON UPDATE CASCADE"},
                  {"rules.\"Child\"", cut, "CHECK ((\"Amount\" >= (0)::numeric))"},
              }));
    EXPECT_EQ(connection.query("SELECT indexdef FROM pg_indexes WHERE schemaname = 'rules' AND indexname = 'Parent.Code'"),
              (std::vector<PgRow>{{"CREATE UNIQUE INDEX \"Parent.Code\" ON rules.\"Parent\" USING btree (\"Code\" DESC)"}}));
    // OtherId has no row here because its default was refused. The doubled quote is how PostgreSQL
    // writes the text it's back.
    EXPECT_EQ(connection.query("SELECT attname, pg_get_expr(adbin, adrelid) FROM pg_attrdef JOIN pg_attribute "
                               "ON attrelid = adrelid AND attnum = adnum WHERE adrelid = 'rules.\"Child\"'::regclass ORDER BY adnum"),
              (std::vector<PgRow>{{"Amount", "0"}, {"Note", "'it''s'::text"}}));
    // The view is run and not just looked up: it must find record 1, the one whose code contains
    // the quote.
    EXPECT_EQ(connection.query("SELECT * FROM rules.\"Coded\""), (std::vector<PgRow>{{"1"}}));
    // PostgreSQL numbers columns from 1, so 4 is Amount, after Id, ParentId and OtherId.
    EXPECT_EQ(connection.query("SELECT obj_description('rules.\"Child\"'::regclass, 'pg_class'), "
                               "col_description('rules.\"Child\"'::regclass, 4)"),
              (std::vector<PgRow>{{"Lines of an order; it's 'quoted'", "In euro"}}));
    // The descriptions are listed here although they are comments too. The property of the table
    // itself has NULL as its field name, where the plan has an empty text.
    EXPECT_EQ(connection.query("SELECT table_name, field_name, property, value FROM rules.access_properties ORDER BY value"),
              (std::vector<PgRow>{{"Child", "Amount", "ValidationRule", ">= 0"},
                                  {"Child", "Amount", "Description", "In euro"},
                                  {"Child", std::nullopt, "Description", "Lines of an order; it's 'quoted'"}}));
}

// Without finish() nothing stays, whatever was done; an existing schema is refused and left as
// it is; names that are no PostgreSQL names are refused before anything is made.
TEST(PostgresTarget, NothingStaysWithoutFinishAndAnExistingSchemaIsRefused)
{
    const std::string database = sharedPostgresServer().freshDatabase();
    Plan plan;
    Table table;
    table.name = table.sourceName = "T";
    table.columns = {column("Id", dao::kLong, Storage::Integer)};
    plan.tables.push_back(table);
    {
        // Goes through all the steps but finish; the end of the block then destroys the target,
        // which has to take the schema with it.
        PostgresTarget target(database, "unfinished");
        target.createTables(plan);
        target.beginRecords(plan.tables[0]);
        const StoredValue record[] = {integer(1)};
        target.addRecord(record);
        target.complete(plan);
    }
    PgConnection connection(database);
    EXPECT_EQ(connection.query("SELECT count(*) FROM pg_namespace WHERE nspname = 'unfinished'"), (std::vector<PgRow>{{"0"}}));

    // The name is quoted to keep its capital letter. The table inside serves to show afterwards
    // that the schema was not touched.
    connection.execute("CREATE SCHEMA \"Existing\"; CREATE TABLE \"Existing\".kept (x int)");
    // Only constructs a target, so the refusals must come before any table is asked for. When
    // nothing is thrown, the text returned matches none of the expectations below.
    const auto failureOf = [&](const std::string& schema) {
        try {
            PostgresTarget target(database, schema);
        } catch (const PostgresError& e) {
            return std::string(e.what());
        }
        return std::string("(no failure)");
    };
    EXPECT_EQ(failureOf("Existing"), "The schema \"Existing\" exists already in the database; the conversion makes a new schema only");
    // The 0 is just the count of an empty table; the point is that the query succeeds, which it
    // would not if the table had been dropped.
    EXPECT_EQ(connection.query("SELECT count(*) FROM \"Existing\".kept"), (std::vector<PgRow>{{"0"}}));
    // 64 bytes is one more than the limit, the shortest name that must be refused.
    EXPECT_NE(failureOf(std::string(64, 's')).find("longer than the 63 bytes"), std::string::npos);
    EXPECT_NE(failureOf("").find("empty"), std::string::npos);
    // The length keeps the zero character and the b after it; as a plain C string this would be
    // the valid name a.
    EXPECT_NE(failureOf(std::string("a\0b", 3)).find("NUL"), std::string::npos);
}

} // namespace
} // namespace kova::convert
