// The table listing on databases that the test database generator writes: entries in the table
// list's order with their counts, "?" and its reason for a table whose records cannot be read,
// system objects left out, and the warnings about names with blanks. Standard library only.

#include "crafted_files.h"
#include "generator.h"
#include "support/limits.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/workspace.h"
#include "tables/table_list_entry.h"
#include "tables/table_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kova::tables {
namespace {

namespace fs = std::filesystem;

class TableListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kova-table-listing-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string write(const generator::DatabaseDescription& description)
    {
        const fs::path file = folder_ / "listed.mdb";
        generator::writeDatabase(description, file);
        return file.string();
    }

    fs::path folder_;
};

generator::TableDescription table(const std::string& name, std::uint64_t rows, std::uint32_t flags = 0)
{
    return {.name = name, .columns = {{"Id", generator::ColumnKind::Long}}, .rows = rows, .flags = flags};
}

std::vector<std::string> entries(const TableListing& listing)
{
    std::vector<std::string> texts;
    for (const ListedTable& t : listing.tables)
        texts.push_back(t.entry);
    return texts;
}

// A catalog of tiny rows names some 140,000 tables in 4 MB. What listing them holds stays within
// 16 MB and four times the file's size (it took some 130 times the file's size when each table
// kept a second open database's entries and the listing kept every line), and the listing takes
// no system call per table.
TEST_F(TableListingTest, ACatalogOfTinyRowsIsListedInMemoryBoundedByTheFile)
{
    const fs::path file = folder_ / "tiny.mdb";
    crafted::writeCrafted(crafted::Kind::Tiny, std::uint64_t{4} << 20, file);
    const std::uint64_t spare = (std::uint64_t{16} << 20) + 4 * fs::file_size(file);
    EXPECT_TRUE(kova::test::withinLimits(30, spare, [&] {
        dao::DataControl data;
        std::int64_t listed = 0;
        const auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
        listTables(database, file.string(), data, [&](ListedTable&& table) { listed += table.countError.empty(); });
        return listed > 100000;
    }));
}

// A Jet 3 catalog of 6-byte rows, 254 a 2 KB page, names a table every 8 bytes of the file: some
// a million tables in 8 MB. Each costs 72 bytes while it is listed (its catalog entry and its
// handle in the TableDefs collection), which stays within 16 MB and twelve times the file's size
// (bench/crafted/notes.md); it took some 104 bytes, thirteen times the file, when each handle
// kept its fields' pointer, the entry its link as a shared pointer, and the collection's order
// was sorted beside it.
TEST_F(TableListingTest, AJet3CatalogOfSixByteRowsIsListedInMemoryBoundedByTheFile)
{
    const fs::path file = folder_ / "jet3-tiny.mdb";
    crafted::writeCrafted(crafted::Kind::Jet3Tiny, std::uint64_t{8} << 20, file);
    const std::uint64_t spare = (std::uint64_t{16} << 20) + 12 * fs::file_size(file);
    EXPECT_TRUE(kova::test::withinLimits(60, spare, [&] {
        dao::DataControl data;
        std::int64_t listed = 0;
        const auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
        listTables(database, file.string(), data, [&](ListedTable&& table) { listed += table.count == 1; });
        return listed > 1000000;
    }));
}

TEST_F(TableListingTest, CountsUserTablesAndMarksUnreadableOnes)
{
    const std::string path = write({.tables = {table("beta", 0), table("Alpha", 1234), table("MSysOwn", 5),
                                               table("Hidden", 2, 0x8), table("System", 3, 0x80000002)},
                                    .links = {{"Gone", "C:\\nowhere\\missing.mdb", "Remote"}}});
    dao::DataControl data;
    const TableListing listing = listTables(path, data);
    ASSERT_TRUE(listing.database);
    EXPECT_EQ(entries(listing), (std::vector<std::string>{tableListEntry(1234, "Alpha"), tableListEntry(0, "beta"),
                                                          uncountedTableListEntry("Gone"), tableListEntry(2, "Hidden")}));
    for (const ListedTable& t : listing.tables) {
        EXPECT_EQ(t.countError.empty(), t.name != "Gone") << t.name << ": " << t.countError;
        EXPECT_TRUE(t.warnings.empty()) << t.name;
    }
    EXPECT_TRUE(listing.warnings.empty());
}

// Each of the first ten names with a blank gets the warning after its entry; the rest are counted
// in one last warning.
TEST_F(TableListingTest, WarnsAboutBlanksTenTimesThenGivesTheRest)
{
    const std::string blank = "Warning - Table name has an embedded blank, which may cause other programs to fail.";
    const struct {
        const char* name;
        int blankNames;
        std::vector<std::string> last;
    } cases[] = {
        {"ten", 10, {}},
        {"eleven", 11, {"Warning - 1 more table name has an embedded blank."}},
        {"thirteen", 13, {"Warning - 3 more table names have an embedded blank."}},
    };
    for (const auto& c : cases) {
        generator::DatabaseDescription description{.tables = {table("Plain", 1)}};
        for (int i = 0; i < c.blankNames; ++i)
            description.tables.push_back(table("T " + std::to_string(100 + i), 1));
        dao::DataControl data;
        const TableListing listing = listTables(write(description), data);
        ASSERT_EQ(listing.tables.size(), static_cast<std::size_t>(c.blankNames) + 1) << c.name;
        int warned = 0;
        for (const ListedTable& t : listing.tables) {
            EXPECT_EQ(t.warnings, t.name == "Plain" || warned >= 10 ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{blank})
                << c.name << ": " << t.name;
            warned += static_cast<int>(t.warnings.size());
        }
        EXPECT_EQ(listing.warnings, c.last) << c.name;
    }
}

TEST_F(TableListingTest, DatabaseThatDoesNotOpenRaisesDaoError)
{
    dao::DataControl data;
    EXPECT_THROW(listTables((folder_ / "missing.mdb").string(), data), dao::DaoError);
}

} // namespace
} // namespace kova::tables
