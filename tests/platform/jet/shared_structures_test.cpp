// Crafted files whose structures are shared by many tables or records (tools/makers): a
// definition chain that fails, named by thousands of catalog entries, and one memo that all
// records of a table point to. What the engine reads for them is bounded by the file's size:
// each definition page is read once whatever comes of it, all definitions together read at
// most twice the file's pages, and the long values of an open database take at most a fixed
// multiple of the file's size.

#include "jet_test_support.h"

#include "crafted_files.h"
#include "generator.h"
#include "platform/jet/database.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kova::jet::test {
namespace {

constexpr std::uint64_t kPage = 4096;

TEST(SharedStructures, ADefinitionThatFailsIsReadOnceAndAllDefinitionsWithinTwiceThePages)
{
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::BrokenDefinitions, 1 << 20, file.path());
    Database db(file.path());
    const std::uint64_t pages = std::filesystem::file_size(file.path()) / kPage;

    // The chain's pages and the error each gives; the chain runs over consecutive pages.
    std::map<std::int32_t, std::string> errors;
    std::size_t tables = 0;
    for (const CatalogEntry& e : db.tables()) {
        if (!e.name.starts_with("t"))
            continue;
        ++tables;
        try {
            db.table(e);
            ADD_FAILURE() << e.name << " read";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Damaged);
            // Every entry that names a page gets the error that page gave the first time.
            const auto [at, first] = errors.emplace(e.id, error.what());
            EXPECT_EQ(at->second, error.what()) << e.name;
        }
    }
    ASSERT_GT(tables, 10000u);
    const std::int32_t last = errors.rbegin()->first;
    const std::string broken =
        "The database is damaged: a table definition chain is broken (page 16777215).";
    std::uint64_t readPages = 0;
    int spent = 0;
    for (const auto& [page, error] : errors) {
        if (error == broken) {
            readPages += static_cast<std::uint64_t>(last - page + 1);
        } else {
            EXPECT_NE(error.find("table definitions take more pages than the file holds"), std::string::npos)
                << error;
            ++spent;
        }
    }
    // Reading from every page of the chain would take far more than twice the file's pages.
    EXPECT_GT(errors.size() * (errors.size() + 1) / 2, 2 * pages);
    EXPECT_LE(readPages, 2 * pages);
    EXPECT_GT(spent, 0);
}

TEST(SharedStructures, RecordsThatShareOneMemoReadItUntilTheDatabaseBudgetIsSpent)
{
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::SharedMemo, 256 << 10, file.path());
    const std::uint64_t size = std::filesystem::file_size(file.path());
    Database db(file.path());
    const CatalogEntry* memos = nullptr;
    for (const CatalogEntry& e : db.tables())
        if (e.name == "memos")
            memos = &e;
    ASSERT_NE(memos, nullptr);
    auto table = db.table(*memos);
    TableCursor cursor = db.cursor(*table);
    const std::uint64_t count = cursor.count();
    std::uint64_t read = 0, refused = 0, memoLength = 0;
    for (std::uint64_t i = 0; cursor.seek(i); ++i) {
        try {
            const std::vector<Value> values = db.values(*table, cursor.row());
            memoLength = std::get<std::string>(values.at(1)).size();
            ++read;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged);
            EXPECT_NE(std::string(e.what()).find("records point to the same rows or memos over and over, more "
                                                 "than 16 times the file's size"),
                      std::string::npos)
                << e.what();
            ++refused;
        }
    }
    ASSERT_GT(memoLength, size / 3);
    // All records together would decode the memo far beyond the budget; the reads that were
    // given it stay within it.
    const std::uint64_t budget = Database::kPointedFactor * size + Database::kPointedSlack;
    ASSERT_GT(count * memoLength, 2 * budget);
    EXPECT_EQ(read + refused, count);
    EXPECT_GT(read, 0u);
    EXPECT_LE(read * memoLength, budget);
}

// A file full of memos of a sound database reads whole many times over within one open database.
TEST(SharedStructures, ASoundFileWithManyMemosReadsWholeAgainAndAgain)
{
    generator::TableDescription notes{.name = "Notes", .rows = 40, .seed = 5, .memoLength = 20000};
    notes.columns = {{"Id", generator::ColumnKind::Long}, {"Note", generator::ColumnKind::Memo},
                     {"Picture", generator::ColumnKind::Ole}};
    ScratchFile file({});
    generator::writeDatabase({{notes}}, file.path());
    Database db(file.path());
    const CatalogEntry& entry = *std::find_if(db.tables().begin(), db.tables().end(),
                                              [](const CatalogEntry& e) { return e.name == "Notes"; });
    auto table = db.table(entry);
    // Each pass reads the file's long values once, which take less than the file's size.
    for (std::uint64_t pass = 0; pass < Database::kPointedFactor; ++pass) {
        TableCursor cursor = db.cursor(*table);
        std::uint64_t i = 0;
        for (; cursor.seek(i); ++i)
            ASSERT_NO_THROW(db.values(*table, cursor.row())) << "pass " << pass << ", record " << i;
        ASSERT_EQ(i, 40u);
    }
}

} // namespace
} // namespace kova::jet::test
