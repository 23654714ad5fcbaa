// Saved queries: the SQL rebuilt from the MSysQueries rows of real files (every kind of query the
// queryTest files hold, in Jet 3, Jet 4 and ACE), the parts no real file holds from rows made
// here, and damaged rows, each giving its error in its place while the other queries are given.

#include "jet_test_support.h"

#include "platform/jet/database.h"
#include "platform/jet/query_sql.h"
#include "platform/jet/saved_queries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kova::jet::test {
namespace {

// Compares SQL rebuilt from query rows with texts held here, character for character, along two
// paths. For a file, the catalog's query entries and the MSysQueries rows go together into
// assembleQueries, which matches them by Id and gives each query its type, hidden mark and SQL, or
// an error with no SQL. Rows made by the row helper either go straight to querySql, which needs no
// catalog entry, or through assembleQueries beside hand-made entries when the matching, the row
// order or the error reports are what is checked.
struct Expected {
    const char* name;
    int type;
    // The whole text, with nothing normalized before the comparison: clauses are separated by a
    // bare line feed and the text ends in one semicolon, while CR LF occurs only inside text taken
    // over from a row. An editor or tool that evens out line endings in these literals breaks the
    // union case.
    const char* sql;
};

// Written out by hand from what Access shows for these queries: the joins of one pair of tables
// with their conditions last row first, a parameter name with a blank in brackets, the stored
// text of a data-definition and a pass-through query without the zero that ends it, a union's
// parts with their own line breaks (CR LF) as stored.
const Expected kQueryTest[] = {
    {"SelectQuery", kQuerySelect,
     "SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3\n"
     "FROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) INNER JOIN Table2 ON (Table3.col1 = "
     "Table2.col2) AND (Table3.col1 = Table2.col1)\n"
     "WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\")))\n"
     "ORDER BY Table2.col1;"},
    {"UpdateQuery", kQueryUpdate,
     "PARAMETERS [User Name] Text;\n"
     "UPDATE Table1\n"
     "SET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], [Table2].[col1] = [User Name]\n"
     "WHERE ((([Table2].[col1]) Is Not Null));"},
    {"AppendQuery", kQueryAppend,
     "INSERT INTO Table3 (col2, col2, col3)\n"
     "SELECT [Table1].[col2], [Table2].[col2], [Table2].[col3]\n"
     "FROM Table3, Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"},
    {"DeleteQuery", kQueryDelete,
     "DELETE Table1.col1, Table1.col2, Table1.col3\n"
     "FROM Table1\n"
     "WHERE (((Table1.col1)>\"blah\"));"},
    {"MakeTableQuery", kQueryMakeTable,
     "SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4\n"
     "FROM (Table2 INNER JOIN Table1 ON Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON Table1.col2 = Table3.col3\n"
     "GROUP BY Table2.col2, Table3.col2\n"
     "HAVING (((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"},
    {"CrosstabQuery", kQueryCrosstab,
     "TRANSFORM Count([Table2].[col2]) AS CountOfcol2\n"
     "SELECT Table2_1.col1, [Table2].[col3], Avg(Table2_1.col2) AS AvgOfcol2\n"
     "FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) INNER JOIN Table2 AS Table2_1 ON "
     "[Table2].[col1]=Table2_1.col3\n"
     "WHERE ((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null) And ((Avg(Table2_1.col2))>\"10\"))\n"
     "GROUP BY Table2_1.col1, [Table2].[col3]\n"
     "ORDER BY [Table2].[col3]\n"
     "PIVOT [Table1].[col1];"},
    {"UnionQuery", kQueryUnion,
     "Select Table1.col1, Table1.col2\r\nwhere Table1.col1 = \"foo\"\r\nUNION\r\nSelect Table2.col1, Table2.col2\n"
     "UNION ALL Select Table3.col1, Table3.col2\r\nwhere Table3.col3 > \"blah\";"},
    {"PassthroughQuery", kQueryPassThrough, "ALTER TABLE Table4 DROP COLUMN col5;"},
    {"DataDefinitionQuery", kQueryDataDefinition, "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
};

// Keys the queries by name for lookup. A map keeps only the first of two equal names, so a
// duplicate shows up as a smaller size, not as an error here.
std::map<std::string, SavedQuery> queriesOf(const std::string& file)
{
    Database db(fixture(file));
    std::map<std::string, SavedQuery> out;
    // The key is copied from q.name before q is moved from: std::move is only a cast, and the
    // map's pair builds its first member, the name, before its second.
    for (SavedQuery& q : assembleQueries(db.queries(), readQueryRows(db)))
        out.emplace(q.name, std::move(q));
    return out;
}

TEST(SavedQueriesOfRealFiles, EveryKindOfQueryIsRebuiltExactlyInEveryVersion)
{
    for (const char* file : {"jet3/jackcess-queryTestV1997.mdb", "jet4/jackcess-queryTestV2000.mdb",
                             "jet4/jackcess-queryTestV2003.mdb", "ace/jackcess-queryTestV2007.accdb",
                             "ace/jackcess-queryTestV2010.accdb"}) {
        SCOPED_TRACE(file);
        const auto queries = queriesOf(file);
        // With the lookup of each expected name below, the equal size proves that the file holds
        // these queries and no others. ASSERT leaves the whole test, so after a mismatch the
        // remaining files are not looked at.
        ASSERT_EQ(queries.size(), std::size(kQueryTest));
        for (const Expected& e : kQueryTest) {
            SCOPED_TRACE(e.name);
            // Stops here on a missing name; at() below would throw instead and hide which query is
            // absent.
            ASSERT_TRUE(queries.count(e.name));
            const SavedQuery& q = queries.at(e.name);
            // Compared with the empty string rather than tested with empty(), so that a failure
            // prints the reason the query was refused.
            EXPECT_EQ(q.error, "");
            EXPECT_EQ(q.type, e.type);
            EXPECT_FALSE(q.hidden);
            EXPECT_EQ(q.sql, e.sql);
        }
    }
}

// Access's own queries behind forms and controls: hidden, with a subquery as a table, DISTINCTROW
// with all fields, a parameter of any type, and joins nested on the right.
TEST(SavedQueriesOfRealFiles, HiddenFormQueriesWithSubqueriesAndNestedJoins)
{
    const auto queries = queriesOf("ace/jackcess-odbcLinkerTestV2007.accdb");
    // Counts distinct names, since the queries come in a map. The loop then holds all of them to
    // the same marks, but only three have their text compared.
    EXPECT_EQ(queries.size(), 56u);
    for (const auto& [name, q] : queries) {
        EXPECT_TRUE(q.hidden) << name;
        EXPECT_EQ(q.error, "") << name;
        EXPECT_EQ(q.type, kQuerySelect) << name;
    }
    EXPECT_EQ(queries.at("~sq_cKunder~sq_cChild1").sql,
              "PARAMETERS __Namn Value;\n"
              "SELECT DISTINCTROW *\n"
              "FROM (SELECT Tekniker.Företag, Tekniker.Namn, Tekniker.Mail, Tekniker.Telefon, Tekniker.Postadress, "
              "Tekniker.Referens, Tekniker.Övrigt, Tekniker.Aktiv, Tekniker.ID, Tekniker.[Extern ID], "
              "Tekniker.WebVerifierad FROM Tekniker ORDER BY Tekniker.Namn) AS Kunder\n"
              "WHERE ([__Namn] = Företag);");
    // The parentheses stand around the right operand of each outer join: Kunder with Prislistor is
    // innermost, then [Prislistor-Produkter], then Produkter. Only names with a character such as
    // the hyphen get brackets, so Produkter and Kunder stay bare.
    EXPECT_EQ(queries.at("~sq_cOrdrar-subRedigeraFaktura~sq_cProdukt").sql,
              "SELECT [Prislistor-Produkter].Produkt\n"
              "FROM Produkter INNER JOIN ([Prislistor-Produkter] INNER JOIN (Kunder INNER JOIN Prislistor ON "
              "Kunder.Prislista = Prislistor.Listnamn) ON [Prislistor-Produkter].Prislista = Prislistor.Listnamn) "
              "ON Produkter.Namn = [Prislistor-Produkter].Produkt\n"
              "WHERE (((Kunder.Namn)=[Forms]![RedigeraFakturerade]![cboFöretag]))\n"
              "ORDER BY Produkter.Sorteringsordning;");
    EXPECT_EQ(queries.at("~sq_cOrdrar~sq_cOrdrar-subDetaljer").sql,
              "PARAMETERS __ID Value;\n"
              "SELECT DISTINCTROW *\n"
              "FROM [Ordrar-Detaljer] AS Ordrar\n"
              "WHERE ([__ID] = [ID (Parent)]);");
}

// The saved queries are catalog entries of their own: the tables stay as they were.
TEST(SavedQueriesOfRealFiles, TheCatalogKeepsQueriesApartFromTables)
{
    Database db(fixture("jet4/jackcess-queryTestV2000.mdb"));
    EXPECT_EQ(db.queries().size(), 9u);
    for (const CatalogEntry& t : db.tables())
        for (const QueryEntry& q : db.queries())
            EXPECT_NE(t.name, q.name);
    // No entries and no rows give an empty list, not an error. The temporary Database lives until
    // the end of the full expression, so the entries taken from it stay valid during the call.
    EXPECT_TRUE(assembleQueries(Database(fixture("jet4/jackcess-testV2000.mdb")).queries(), {}).empty());
}

// --- rows made here -------------------------------------------------------------------------

QueryRow row(std::int64_t attribute, std::string name1 = {}, std::string name2 = {}, std::string expression = {},
             std::int64_t flag = 0)
{
    QueryRow r;
    // Rows made here belong to object 7 unless a test changes the Id, so catalog entries meant to
    // claim them must carry 7 too. The order bytes and the damage text keep their defaults.
    r.objectId = 7;
    r.attribute = attribute;
    r.name1 = std::move(name1);
    r.name2 = std::move(name2);
    r.expression = std::move(expression);
    r.flag = flag;
    return r;
}

// Takes the rows by value: querySql works on this copy, so the const case tables can be passed and
// stay as they are.
std::string sqlOf(std::vector<QueryRow> rows)
{
    return querySql(rows);
}

// Options and parts that no query of the real files has, as Access writes them.
TEST(QuerySql, PartsTheRealFilesDoNotHold)
{
    // What the attribute makes of a row's other fields in these cases: 1 the query type in flag; 2
    // a parameter, its type in flag; 3 the options in flag, with the TOP count in name1; 4 the
    // other database; 5 a table and its alias, or a union part in expression; 6 a column, its
    // alias in name1; 7 a join of name1 and name2 on expression, its kind in flag; 9 a GROUP BY
    // term; 11 an ORDER BY term, descending where name1 is "D".
    const struct {
        const char* what;
        // A list without a row of attribute 1 still gives a SELECT. Join rows find their tables by
        // alias or name regardless of case, and the FROM clause keeps the spelling of the table
        // rows: "o" and "LINES" give "Orders AS O" and "Lines", while the condition text stays
        // untouched. Joins that share no table become separate entries divided by a comma.
        std::vector<QueryRow> rows;
        const char* sql;
    } cases[] = {
        {"TOP n with DISTINCTROW",
         {row(1, "", "", "", 1), row(3, "25", "", "", kOptionDistinctRow | kOptionTop), row(5, "Orders"),
          row(6, "", "", "Orders.Id")},
         "SELECT DISTINCTROW TOP 25 Orders.Id\nFROM Orders;"},
        {"TOP n PERCENT, all fields and columns, owner access",
         {row(3, "10", "", "", kOptionTop | kOptionPercent | kOptionSelectStar | kOptionOwnerAccess),
          row(5, "Orders"), row(6, "Total", "", "Orders.Qty*2")},
         "SELECT TOP 10 PERCENT *, Orders.Qty*2 AS Total\nFROM Orders\nWITH OWNERACCESS OPTION;"},
        {"another database, descending order, aliases that need brackets",
         {row(4, "C:\\data\\old.mdb"), row(5, "Old Orders", "o 1"), row(6, "Sum 1", "", "Sum(o.Qty)"),
          row(9, "", "", "o.Day"), row(11, "D", "", "o.Day"), row(11, "", "", "o.Id")},
         "SELECT Sum(o.Qty) AS [Sum 1]\nFROM [Old Orders] AS [o 1] IN 'C:\\data\\old.mdb'\nGROUP BY o.Day\n"
         "ORDER BY o.Day DESC, o.Id;"},
        {"a union without ALL, ordered",
         {row(1, "", "", "", kQueryUnion), row(3, "", "", "", kOptionDistinct),
          row(5, "", "X7YZ_____1", "SELECT a FROM t\r\n"), row(5, "", "X7YZ_____2", "SELECT b FROM u"),
          row(11, "", "", "a")},
         "SELECT a FROM t\nUNION SELECT b FROM u\nORDER BY a;"},
        {"parameters of several types, named by words, blanks, brackets and a control",
         {row(2, "From", "", "", 8), row(2, "Max Qty", "", "", 4), row(2, "[Min]", "", "", 6),
          row(2, "Forms!Orders!Day", "", "", 8), row(5, "t"), row(6, "", "", "t.a")},
         "PARAMETERS [From] DateTime, [Max Qty] Long, [Min] IEEESingle, Forms!Orders!Day DateTime;\n"
         "SELECT t.a\nFROM t;"},
        {"joins that name their tables in another case",
         {row(5, "Orders", "O"), row(5, "Lines"), row(6, "", "", "*"), row(7, "o", "LINES", "o.Id = Lines.Id", kJoinInner)},
         "SELECT *\nFROM Orders AS O INNER JOIN Lines ON o.Id = Lines.Id;"},
        {"a left and a right join side by side",
         {row(5, "a"), row(5, "b"), row(5, "c"), row(5, "d"), row(6, "", "", "*"),
          row(7, "a", "b", "a.x = b.x", kJoinLeft), row(7, "c", "d", "c.y = d.y", kJoinRight)},
         "SELECT *\nFROM a LEFT JOIN b ON a.x = b.x, c RIGHT JOIN d ON c.y = d.y;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlOf(c.rows), c.sql) << c.what;
}

// Joins nested as deep as the rows go: no recursion, and each text copied once.
TEST(QuerySql, DeeplyNestedJoinsCostTheirRowsOnce)
{
    constexpr int n = 100000;
    std::vector<QueryRow> rows;
    // One table more than there are joins: t0 to t100000, linked by 100000 join rows.
    for (int i = 0; i <= n; ++i)
        rows.push_back(row(5, "t" + std::to_string(i)));
    // Each join puts a new table on the left of everything joined so far: t1 with t0, then t2 with
    // that pair, up to t100000, which ends outermost. Building this by recursion would go 100000
    // calls deep, and copying the inner text again at each level would cost time quadratic in n.
    for (int i = 1; i <= n; ++i)
        rows.push_back(row(7, "t" + std::to_string(i), "t" + std::to_string(i - 1), "c", kJoinInner));
    const std::string sql = sqlOf(rows);
    // A search with start position 0 can match only at the beginning, so it works as a prefix test
    // without scanning megabytes. The blank after SELECT is an empty column list, as there are no
    // rows of attribute 6. A failure prints just 80 characters.
    EXPECT_EQ(sql.rfind("SELECT \nFROM t100000 INNER JOIN (t99999 INNER JOIN (", 0), 0u) << sql.substr(0, 80);
    // A level adds about 25 characters: "t99999" is 6, " INNER JOIN (" 13, ")" 1 and " ON c" 5.
    // That makes some 2.5 million for n = 100000, under the bound of 3 million, which fails if
    // text is repeated between levels.
    EXPECT_LT(sql.size(), 30u * n);
}

// Each damaged query gives its reason in its place; the others are still given, and rows that
// no catalog entry claims are reported under their ObjectId.
TEST(SavedQueries, DamagedRowsGiveTheirErrorInTheirPlace)
{
    // A complete query of object 7 that goes along with every damaged one. Its rows of attribute 0
    // and 255 leave no trace in the SQL.
    const std::vector<QueryRow> good = {row(0), row(1, "", "", "", 1), row(5, "t"), row(6, "", "", "t.a"), row(255)};
    const struct {
        const char* what;
        std::vector<QueryRow> rows;
        const char* error;
    } cases[] = {
        {"an unknown attribute", {row(5, "t"), row(12, "", "", "x")}, "a row has the unknown attribute 12"},
        {"a join naming a missing table", {row(5, "t"), row(5, "u"), row(7, "t", "v", "t.a = v.a", 1)},
         "a join names the table 'v', which the query does not list"},
        {"an unknown join kind", {row(5, "t"), row(5, "u"), row(7, "t", "u", "t.a = u.a", 4)},
         "the join of 't' and 'u' has the unknown kind 4"},
        {"a table joined with itself", {row(5, "t"), row(7, "t", "t", "t.a = t.b", 1)},
         "a join joins the table 't' with itself"},
        {"an unknown type", {row(1, "", "", "", 10), row(5, "t")}, "the query has the unknown type 10"},
        {"two type rows", {row(1, "", "", "", 1), row(1, "", "", "", 4)}, "the query has two type rows"},
        {"two WHERE rows", {row(5, "t"), row(8, "", "", "a"), row(8, "", "", "b")}, "the query has two WHERE rows"},
        {"an unknown parameter type", {row(2, "p", "", "", 99), row(5, "t")},
         "the parameter 'p' has the unknown type 99"},
        {"a crosstab without a column heading", {row(1, "", "", "", 6), row(5, "t"), row(6, "", "", "Count(*)")},
         "the crosstab has no column heading"},
        {"a union of one part", {row(1, "", "", "", 9), row(5, "", "X", "SELECT 1")}, "the union has fewer than two parts"},
        {"a row whose values cannot be read", {row(5, "t"), QueryRow{.damage = "a memo points outside"}},
         "a row of its design cannot be read: a memo points outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QueryRow> rows = good;
        for (QueryRow r : c.rows) {
            // The case's rows move to object 8, so both queries lie in one row list and only the
            // Id keeps them apart.
            r.objectId = 8;
            rows.push_back(r);
        }
        const auto queries = assembleQueries({{"Good", 7, 0}, {"Bad", 8, 0}}, rows);
        ASSERT_EQ(queries.size(), 2u);
        EXPECT_EQ(queries[0].sql, "SELECT t.a\nFROM t;");
        EXPECT_EQ(queries[1].name, "Bad");
        // A damaged query gives no partial SQL, only its name and its reason.
        EXPECT_EQ(queries[1].sql, "");
        EXPECT_EQ(queries[1].error, c.error);
    }

    std::vector<QueryRow> rows = good;
    for (QueryRow r : good) {
        r.objectId = 99; // no entry has it
        rows.push_back(r);
    }
    // Three entries give four results, in entry order with the unclaimed rows last. Good and Twin
    // both carry Id 7: the first keeps the rows and the second gets the error. Id 8 has an entry
    // but no rows, and Id 99 has rows but no entry.
    const auto queries = assembleQueries({{"Good", 7, 0}, {"~sq_Lost", 8, 0}, {"Twin", 7, 0}}, rows);
    ASSERT_EQ(queries.size(), 4u);
    EXPECT_EQ(queries[0].error, "");
    EXPECT_EQ(queries[1].name, "~sq_Lost");
    // Its entry differs from the others in name and Id only, and the name begins with "~sq_" like
    // the form queries looked up above.
    EXPECT_TRUE(queries[1].hidden);
    EXPECT_EQ(queries[1].error, "MSysQueries holds no rows for it");
    EXPECT_EQ(queries[2].error, "its Id 7 is another query's too");
    // Without an entry there is no name to show, so the ObjectId written as text stands in for it.
    EXPECT_EQ(queries[3].name, "99");
    EXPECT_EQ(queries[3].sql, "");
    EXPECT_EQ(queries[3].error, "no catalog entry has the Id 99 of these MSysQueries rows");
}

// Rows are put in their query's order by their Order bytes, wherever they are stored.
TEST(SavedQueries, RowsFollowTheirOrderBytes)
{
    // Stored as t.b, t, t.a with last order bytes 2, 255 and 1, so sorting gives t.a, t.b, t.
    // Taken as stored, the columns would read "t.b, t.a". The table row sorts last and still
    // supplies FROM, as clauses are placed by attribute and the order bytes matter only among rows
    // of one kind.
    std::vector<QueryRow> rows = {row(6, "", "", "t.b"), row(5, "t"), row(6, "", "", "t.a")};
    rows[0].order = {0, 0, 0, 2};
    rows[2].order = {0, 0, 0, 1};
    rows[1].order = {0, 0, 0, 0xFF};
    EXPECT_EQ(assembleQueries({{"Q", 7, 0}}, rows).at(0).sql, "SELECT t.a, t.b\nFROM t;");
}

} // namespace
} // namespace kova::jet::test
