// Relationships: those of real files written out by hand (cascades, a relationship not
// enforced, Access's own between its system tables), the rows of multi-column keys grouped
// whatever their order, and damaged rows giving their error in their place.

#include "jet_test_support.h"

#include "platform/jet/database.h"
#include "platform/jet/relationships.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kova::jet::test {
namespace {

using Names = std::vector<std::string>;

// Runs both steps on a real file: reading the rows, then grouping them. The hand-made tests
// further down call only the second step. The result is returned by value and is used after the
// database is closed.
std::vector<Relationship> relationshipsOf(const std::string& file)
{
    Database db(fixture(file));
    return groupRelationships(readRelationshipRows(db));
}

// A relationship as it should come out, without an error. The two column lists run in parallel:
// columns[i] pairs with foreignColumns[i].
struct Expected {
    const char* name;
    const char* table;
    Names columns;
    const char* foreignTable;
    Names foreignColumns;
    std::uint32_t flags;
    bool system;
};

// Compares by position, so the order of the relationships is checked as well as their content.
void expectRelationships(const std::vector<Relationship>& got, const std::vector<Expected>& expected)
{
    // Must be fatal, since the loop indexes both lists by the same i. It ends only this helper;
    // the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].table, expected[i].table);
        EXPECT_EQ(got[i].columns, expected[i].columns);
        EXPECT_EQ(got[i].foreignTable, expected[i].foreignTable);
        EXPECT_EQ(got[i].foreignColumns, expected[i].foreignColumns);
        EXPECT_EQ(got[i].flags, expected[i].flags);
        EXPECT_EQ(got[i].system, expected[i].system);
        EXPECT_EQ(got[i].error, "");
    }
}

TEST(RelationshipsOfRealFiles, CascadesNotEnforcedAndSystemRelationships)
{
    // Shared by the Jet 4 file and one of the ACE files, which hold the same two relationships
    // between system tables.
    const std::vector<Expected> system = {
        {"MSysNavPaneGroupCategoriesMSysNavPaneGroups", "MSysNavPaneGroupCategories", {"Id"}, "MSysNavPaneGroups",
         {"GroupCategoryID"}, kRelationUpdateCascade | kRelationDeleteCascade, true},
        {"MSysNavPaneGroupsMSysNavPaneGroupToObjects", "MSysNavPaneGroups", {"Id"}, "MSysNavPaneGroupToObjects",
         {"GroupID"}, kRelationUpdateCascade | kRelationDeleteCascade, true},
    };
    // This one and the next lead to the same foreign table through different columns and differ in
    // their cascade, so swapped flags or columns would show.
    const Expected deletes = {"Table2Table1", "Table2", {"id"}, "Table1", {"otherfk1"}, kRelationDeleteCascade, false};
    const Expected updates = {"Table3Table1", "Table3", {"id"}, "Table1", {"otherfk2"}, kRelationUpdateCascade, false};

    // Here Table3Table1 comes before Table2Table1, while the other files have them the other way
    // round: the result is not sorted by name.
    expectRelationships(relationshipsOf("jet3/jackcess-indexTestV1997.mdb"), {updates, deletes});
    expectRelationships(relationshipsOf("jet4/jackcess-indexTestV2000.mdb"), {system[0], system[1], deletes, updates});
    expectRelationships(relationshipsOf("ace/jackcess-indexTestV2010.accdb"), {deletes, updates});
    expectRelationships(relationshipsOf("ace/jackcess-linkerTestV2007.accdb"),
                        {system[0], system[1],
                         {"Table1Table2", "Table1", {"Field1"}, "Table2", {"Field1"}, kRelationDontEnforce, false}});
    // A file without relationships gives an empty list, not an error.
    EXPECT_TRUE(relationshipsOf("jet4/jackcess-testRefGlobalV2000.mdb").empty());
}

// Builds one row of a key. The foreign side follows from the column, so "a" pairs with "fk_a" in
// "Lines", and the defaults let a case vary just the field it is about.
RelationshipRow row(const char* name, std::int64_t count, std::int64_t place, const char* column,
                    const char* table = "Orders", std::uint32_t flags = kRelationDeleteCascade)
{
    // The fields are filled by position, with flags ahead of count and place, unlike the
    // parameters.
    return {name, flags, count, place, "Lines", std::string("fk_") + column, table, column};
}

// The rows of a three-column key come in any order, between another relationship's rows.
TEST(Relationships, MultiColumnKeysAreGroupedInKeyOrder)
{
    // OrderLines arrives with places 2, 0, 1 and must come out as a, b, c, with its foreign
    // columns moved along with them.
    const auto got = groupRelationships({row("OrderLines", 3, 2, "c"), row("Other", 1, 0, "x", "Shops", 0),
                                         row("OrderLines", 3, 0, "a"), row("OrderLines", 3, 1, "b")});
    expectRelationships(got, {{"OrderLines", "Orders", {"a", "b", "c"}, "Lines", {"fk_a", "fk_b", "fk_c"},
                               kRelationDeleteCascade, false},
                              {"Other", "Shops", {"x"}, "Lines", {"fk_x"}, 0, false}});
}

TEST(Relationships, DamagedRowsGiveTheirErrorInTheirPlace)
{
    // Valid places run from 0 to count - 1. With a count of two billion and one row, the first
    // gap, place 1, is what gets reported. In the last case the second row sets only its name and
    // damage, and the read error is expected rather than a complaint about its unset fields.
    const struct {
        const char* what;
        std::vector<RelationshipRow> rows;
        const char* error;
    } cases[] = {
        {"a column missing from the key order", {row("R", 3, 0, "a"), row("R", 3, 2, "c")},
         "the key's column at place 1 is missing"},
        {"the last column missing", {row("R", 3, 0, "a"), row("R", 3, 1, "b")}, "the key's column at place 2 is missing"},
        {"a place given twice", {row("R", 2, 0, "a"), row("R", 2, 0, "b")}, "two columns have place 0 in the key"},
        {"a place beyond the count", {row("R", 2, 0, "a"), row("R", 2, 5, "b")},
         "a column has place 5 in a key of 2 columns"},
        {"a negative place", {row("R", 1, -1, "a")}, "a column has place -1 in a key of 1 columns"},
        {"a count of zero", {row("R", 0, 0, "a")}, "its rows give a column count of 0"},
        {"a huge count", {row("R", 2000000000, 0, "a")}, "the key's column at place 1 is missing"},
        {"counts that differ", {row("R", 2, 0, "a"), row("R", 3, 1, "b")}, "its rows give different column counts"},
        {"tables that differ", {row("R", 2, 0, "a"), row("R", 2, 1, "b", "Shops")}, "its rows name different tables"},
        {"flags that differ", {row("R", 2, 0, "a"), row("R", 2, 1, "b", "Orders", 0)}, "its rows give different flags"},
        {"a row whose values cannot be read", {row("R", 2, 0, "a"), {.name = "R", .damage = "a memo points outside"}},
         "a row cannot be read: a memo points outside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RelationshipRow> rows = c.rows;
        // A sound relationship after the damaged one shows that the error stays with its own
        // relationship.
        rows.push_back(row("Good", 1, 0, "id"));
        const auto got = groupRelationships(rows);
        // The damaged rows share the name R and still make one entry, so each case gives exactly
        // two.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].name, "R");
        EXPECT_EQ(got[0].error, std::string("relationship 'R': ") + c.error);
        // No partial key is handed out: a damaged relationship has its name and error but no
        // columns, even those whose rows were sound.
        EXPECT_TRUE(got[0].columns.empty());
        EXPECT_EQ(got[1].error, "");
        EXPECT_EQ(got[1].columns, Names{"id"});
    }
}

} // namespace
} // namespace kova::jet::test
