// A database's relationships and saved queries through the object model: those of real files in
// Access's order with their flags read out, and real files damaged here, where what cannot be
// read gives its error in its place and the rest is still given.

#include "platform/dao/database.h"
#include "platform/dao/database_design.h"
#include "platform/jet/database.h"

#include "support/fixtures.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

namespace {

using namespace kova::dao;
using kova::test::fixture;

// Takes any range whose items have a `name` and keeps their order, so comparing its result with a
// literal list checks the order as well as the set of names.
std::vector<std::string> namesOf(const auto& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.name);
    return out;
}

TEST(DatabaseDesignOfRealFiles, QueryDefsInNameOrderWithTheirKinds)
{
    Database db(fixture("jet4/jackcess-queryTestV2000.mdb"));
    const QueryDefs defs = db.queryDefs();
    EXPECT_EQ(defs.error, "");
    EXPECT_EQ(namesOf(defs.queries),
              (std::vector<std::string>{"AppendQuery", "CrosstabQuery", "DataDefinitionQuery", "DeleteQuery",
                                        "MakeTableQuery", "PassthroughQuery", "SelectQuery", "UnionQuery",
                                        "UpdateQuery"}));
    // Runs parallel to the name list above: `kinds[i]` belongs to the i-th name, so a query added
    // to one list needs its kind at the same place in the other.
    const QueryKind kinds[] = {QueryKind::Append,   QueryKind::Crosstab,    QueryKind::DataDefinition,
                               QueryKind::Delete,   QueryKind::MakeTable,   QueryKind::PassThrough,
                               QueryKind::Select,   QueryKind::Union,       QueryKind::Update};
    for (std::size_t i = 0; i < defs.queries.size(); ++i) {
        EXPECT_EQ(defs.queries[i].kind, kinds[i]) << defs.queries[i].name;
        EXPECT_EQ(defs.queries[i].error, "") << defs.queries[i].name;
        EXPECT_FALSE(defs.queries[i].hidden);
    }
    // Index 3 is DeleteQuery in name order. The text is compared whole, including the line breaks
    // between clauses and the closing semicolon.
    EXPECT_EQ(defs.queries[3].sql, "DELETE Table1.col1, Table1.col2, Table1.col3\nFROM Table1\n"
                                   "WHERE (((Table1.col1)>\"blah\"));");
    // The table list is what it was: no query among the tables.
    for (int i = 0; i < db.tableDefCount(); ++i)
        EXPECT_EQ(db.tableDef(i).name().find("Query"), std::string::npos);

    // The Database is a temporary that ends with this statement; the result is held by value and
    // read after it is gone.
    const QueryDefs hidden = Database(fixture("ace/jackcess-odbcLinkerTestV2007.accdb")).queryDefs();
    // ASSERT rather than EXPECT, since `front()` on an empty list would be undefined.
    ASSERT_EQ(hidden.queries.size(), 56u);
    EXPECT_TRUE(hidden.queries.front().hidden);
    // A file without saved queries gives an empty list.
    EXPECT_EQ(Database(fixture("jet4/jackcess-testV2000.mdb")).queryDefs().queries.size(), 0u);
}

TEST(DatabaseDesign, QueryKindNames)
{
    const std::pair<QueryKind, std::string> names[] = {
        {QueryKind::Select, "select"},     {QueryKind::Union, "union"},   {QueryKind::Crosstab, "crosstab"},
        {QueryKind::MakeTable, "makeTable"}, {QueryKind::Append, "append"}, {QueryKind::Update, "update"},
        {QueryKind::Delete, "delete"},     {QueryKind::DataDefinition, "dataDefinition"},
        {QueryKind::PassThrough, "passThrough"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ(queryKindName(kind), name);
}

TEST(DatabaseDesignOfRealFiles, RelationsInNameOrderWithTheirFlagsReadOut)
{
    const Relations rels = Database(fixture("jet4/jackcess-indexTestV2000.mdb")).relations();
    EXPECT_EQ(rels.error, "");
    EXPECT_EQ(namesOf(rels.relations),
              (std::vector<std::string>{"MSysNavPaneGroupCategoriesMSysNavPaneGroups",
                                        "MSysNavPaneGroupsMSysNavPaneGroupToObjects", "Table2Table1",
                                        "Table3Table1"}));
    // Name order puts the system relation first, so the user relations start at index 2.
    const Relation& system = rels.relations[0];
    EXPECT_TRUE(system.system);
    EXPECT_TRUE(system.enforced && system.cascadeUpdates && system.cascadeDeletes);
    // The raw bits are kept beside the flags read from them. Bit 0x2 is clear here and the
    // relation is enforced; Table1Table2 below has just that bit and is not.
    EXPECT_EQ(system.attributes, 0x1100u);

    const Relation& deletes = rels.relations[2];
    EXPECT_FALSE(deletes.system);
    EXPECT_EQ(deletes.table, "Table2");
    // `fields` and `foreignFields` are lists, here with one column each: Table2.id is matched with
    // Table1.otherfk1.
    EXPECT_EQ(deletes.fields, std::vector<std::string>{"id"});
    EXPECT_EQ(deletes.foreignTable, "Table1");
    EXPECT_EQ(deletes.foreignFields, std::vector<std::string>{"otherfk1"});
    EXPECT_TRUE(deletes.enforced && deletes.cascadeDeletes);
    EXPECT_FALSE(deletes.cascadeUpdates || deletes.cascadeNull || deletes.oneToOne);
    EXPECT_EQ(deletes.join, JoinKind::Inner);

    const Relations linked = Database(fixture("ace/jackcess-linkerTestV2007.accdb")).relations();
    ASSERT_EQ(linked.relations.size(), 3u);
    EXPECT_EQ(linked.relations[2].name, "Table1Table2");
    EXPECT_FALSE(linked.relations[2].enforced);
    EXPECT_EQ(linked.relations[2].attributes, 0x2u);
}

// A copy of a real file with some bytes changed: every occurrence of `from` on the pages that
// `where` accepts (by page number and bytes) becomes `to`; the test fails unless there are
// exactly `expected` of them.
class ChangedCopy {
public:
    // `from` and `to` must have the same length, as in each call here: a longer or shorter text
    // would shift the bytes after it and move later pages off their offsets. The fixture itself is
    // read and left as it is.
    ChangedCopy(const std::string& file, const std::string& from, const std::string& to,
                const std::function<bool(std::uint32_t, std::string_view)>& where, int expected = 1)
        : path_(folder_ / "changed.mdb")
    {
        std::string bytes = kova::test::readFile(fixture(file));
        constexpr std::size_t page = 4096;
        int found = 0;
        // Steps through whole pages of 4096 bytes, so offset 8192 is passed to `where` as page 2.
        // A shorter tail at the end of the file is not searched.
        for (std::size_t start = 0; start + page <= bytes.size(); start += page) {
            if (!where(static_cast<std::uint32_t>(start / page), std::string_view(bytes).substr(start, page)))
                continue;
            // `find` searches on to the end of the file, so the second condition stops at the
            // first match that does not lie wholly inside this page; otherwise pages that `where`
            // refused would be changed too.
            for (std::size_t at = bytes.find(from, start); at != std::string::npos && at + from.size() <= start + page;
                 at = bytes.find(from, at + 1)) {
                bytes.replace(at, to.size(), to);
                ++found;
            }
        }
        // A wrong count fails the test but does not stop it: the constructor goes on to write the
        // copy.
        EXPECT_EQ(found, expected) << from;
        kova::test::writeFile(path_, bytes);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    // Must stay declared before `path_`: members are initialised in declaration order, and `path_`
    // is built from this folder.
    kova::test::ScratchFolder folder_;
    std::filesystem::path path_;
};

// Low byte first, then a zero byte: "Id" becomes 49 00 64 00. Right for ASCII only, since each
// char is widened by itself.
std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Lowest byte first: `le32(2)` is 02 00 00 00. The braces build the string from four chars, so
// zero bytes count and the length is always 4.
std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// A table's catalog Id serves as the page number of its definition. The name must match exactly;
// if none does, the test is marked failed and 0 is returned.
std::uint32_t tablePage(const std::string& file, const std::string& table)
{
    kova::jet::Database db(fixture(file));
    for (const auto& e : db.tables())
        if (e.name == table)
            return static_cast<std::uint32_t>(e.id);
    ADD_FAILURE() << table;
    return 0;
}

// A data page of the catalog (owner: the definition on page 2).
bool catalogData(std::uint32_t, std::string_view page)
{
    // Byte 0 is the page type, and bytes 4 to 7 hold the owner's page number, lowest byte first.
    return page[0] == 0x01 && page.substr(4, 4) == le32(2);
}

TEST(DatabaseDesignOfDamagedFiles, AQueryWhoseEntryLostItsRowsAndRowsWithoutAnEntry)
{
    const std::string file = "jet4/jackcess-queryTestV2000.mdb";
    std::uint32_t id = 0;
    const kova::jet::Database original(fixture(file));
    for (const auto& q : original.queries())
        if (q.name == "DeleteQuery")
            id = static_cast<std::uint32_t>(q.id);
    // The catalog entry of DeleteQuery names another Id: its rows are nobody's.
    const ChangedCopy copy(file, le32(id), le32(0x80007777), catalogData);
    const QueryDefs defs = Database(copy.path()).queryDefs();
    EXPECT_EQ(defs.error, "");
    // The nine queries of the file and one more for the rows left without an entry.
    ASSERT_EQ(defs.queries.size(), 10u);
    const QueryDef& orphan = defs.queries[0]; // its name, a negative number, comes first
    // The Id is shown as a signed number: one with its top bit set, such as 0x80007777, would read
    // -2147453065.
    EXPECT_EQ(orphan.name, std::to_string(static_cast<std::int32_t>(id)));
    // The kind is still known because it comes from the rows, which the change did not touch.
    EXPECT_EQ(orphan.kind, QueryKind::Delete);
    EXPECT_EQ(orphan.sql, "");
    EXPECT_EQ(orphan.error, "no catalog entry has the Id " + orphan.name + " of these MSysQueries rows");
    // DeleteQuery was at index 3; the orphan in front moves it to 4.
    const QueryDef& lost = defs.queries[4];
    EXPECT_EQ(lost.name, "DeleteQuery");
    EXPECT_EQ(lost.sql, "");
    EXPECT_EQ(lost.error, "MSysQueries holds no rows for it");
    // Iterates by reference, because the two exceptions are recognised by address; a copy would
    // never match them.
    for (const QueryDef& q : defs.queries)
        if (&q != &orphan && &q != &lost)
            EXPECT_TRUE(q.error.empty() && !q.sql.empty()) << q.name;
}

TEST(DatabaseDesignOfDamagedFiles, SystemTablesThatCannotBeReadGiveTheirErrorInTheirPlace)
{
    const std::string queries = "jet4/jackcess-queryTestV2000.mdb";
    // Looked up in the undamaged fixture, so that the change stays on this one page and the page
    // named in the error is known.
    const std::uint32_t queriesPage = tablePage(queries, "MSysQueries");
    // The column's name, and an index's that begins with it.
    const ChangedCopy noColumn(queries, utf16("ObjectId"), utf16("ObjectIx"),
                               [&](std::uint32_t page, std::string_view) { return page == queriesPage; }, 2);
    Database db(noColumn.path());
    const QueryDefs defs = db.queryDefs();
    EXPECT_EQ(defs.error, "The database is damaged: table 'MSysQueries' has no column ObjectId (page " +
                              std::to_string(queriesPage) + ").");
    ASSERT_EQ(defs.queries.size(), 9u); // still named, from the catalog
    // The one failure is repeated on each query, so none looks merely empty.
    for (const QueryDef& q : defs.queries)
        EXPECT_EQ(q.error, defs.error);
    // The damage stays with MSysQueries: the same open database still reads its relations.
    EXPECT_EQ(db.relations().error, "");

    const std::string relations = "jet4/jackcess-indexTestV2000.mdb";
    const std::uint32_t relationsPage = tablePage(relations, "MSysRelationships");
    const ChangedCopy noRelationColumn(relations, utf16("szColumn"), utf16("szColumX"),
                                       [&](std::uint32_t page, std::string_view) { return page == relationsPage; });
    const Relations rels = Database(noRelationColumn.path()).relations();
    EXPECT_EQ(rels.error, "The database is damaged: table 'MSysRelationships' has no column szColumn (page " +
                              std::to_string(relationsPage) + ").");
    // Unlike the queries, which keep their names from the catalog, no relation is listed when its
    // table cannot be read.
    EXPECT_TRUE(rels.relations.empty());
}

} // namespace
