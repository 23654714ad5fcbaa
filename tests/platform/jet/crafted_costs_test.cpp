// Crafted files (tools/makers) whose reading would cost far more than they hold: thousands of
// tables with a calculated column whose properties lie on the catalog's last pages, behind a
// catalog map that names every page; a 64 GB sparse file whose usage map names every page; and a
// multi-value field whose flat table holds as many rows as its table has records.
// Each is read in a child process whose CPU time and memory are limited far above what reading
// in proportion to the file takes, so that a regression fails instead of hanging.

#include "jet_test_support.h"

#include "crafted_files.h"
#include "platform/jet/database.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::jet::test {
namespace {

// The sanitizers make reading some ten times slower; there the CPU limit is ten times higher.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlower = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSlower = 10;
#else
constexpr int kSlower = 1;
#endif
#else
constexpr int kSlower = 1;
#endif

constexpr std::uint64_t kMB = 1 << 20;

TEST(CraftedCosts, ThePropertiesOfEveryCalculatedTableCostOnePassOverTheCatalog)
{
    // 32 000 tables of one definition page each, the catalog's rows after them all: reading them
    // takes some 0.1 s. Before, each table's properties were found by walking the catalog from
    // its first page, past every definition: 2.3 s (the cost grew with the square of the size).
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::Calculated, 128 * kMB, file.path());
    EXPECT_TRUE(withinLimits(kSlower, 256 * kMB, [&] {
        Database db(file.path());
        std::size_t calculated = 0;
        for (const CatalogEntry& entry : db.tables()) {
            if (!entry.name.starts_with("t"))
                continue;
            const auto table = db.table(entry);
            if (table->resultTypes.size() != 1 || table->resultTypes[0] != kLong)
                return false;
            ++calculated;
        }
        return calculated > 30000;
    }));
}

TEST(CraftedCosts, ASparseFileCostsWhatItHolds)
{
    // 64 GB of which some 32 KB are held; the table's usage map names all 16 million pages.
    // Before, moving to its record and counting read every page of the holes: 108 s.
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::Sparse, std::uint64_t{64} << 30, file.path());
    EXPECT_TRUE(withinLimits(kSlower, 256 * kMB, [&] {
        Database db(file.path());
        for (const CatalogEntry& entry : db.tables()) {
            if (entry.name != "sparse")
                continue;
            const auto table = db.table(entry);
            TableCursor cursor = db.cursor(*table);
            if (!cursor.seek(0) || cursor.seek(1))
                return false;
            const Value id = db.value(*table, cursor.row(), 0);
            return std::get<std::int32_t>(id) == 1 && db.cursor(*table).count() == 1;
        }
        return false;
    }));
}

TEST(CraftedCosts, EachRecordOfAComplexFieldReadsOnlyItsOwnRows)
{
    // 180 000 records, each with one value in a flat table of 180 000 rows: reading them all takes
    // some 0.4 s through the index of the flat table's keys, where finding each record's rows by
    // walking the flat table would read 3 × 10^10 rows.
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::Complex, 8 * kMB, file.path());
    EXPECT_TRUE(withinLimits(4 * kSlower, 256 * kMB, [&] {
        Database db(file.path());
        for (const CatalogEntry& entry : db.tables()) {
            if (entry.name != "parent")
                continue;
            const auto table = db.table(entry);
            TableCursor cursor = db.cursor(*table);
            std::uint64_t i = 0;
            for (; cursor.seek(i); ++i) {
                const std::vector<Value> values = db.values(*table, cursor.row());
                const auto key = std::get<std::int32_t>(values[0]);
                if (values[1] != Value(MultiValue{{std::int32_t{10 * key}}}))
                    return false;
            }
            return i > 150000;
        }
        return false;
    }));
}

TEST(CraftedCosts, RecordsThatAllNameTheSameComplexRowsAreRefusedOnceTheBudgetIsSpent)
{
    // Every record's key names all 180 000 rows of the flat table: each record's content would
    // be the whole flat table. The rows reached through the index are counted against the open
    // database's budget for what records reach through pointers (16 times the file's size), so
    // after some 80 records the others are refused: some 2.5 s in all.
    ScratchFile file({});
    crafted::writeCrafted(crafted::Kind::SharedComplex, 8 * kMB, file.path());
    EXPECT_TRUE(withinLimits(8 * kSlower, 256 * kMB, [&] {
        Database db(file.path());
        for (const CatalogEntry& entry : db.tables()) {
            if (entry.name != "parent")
                continue;
            const auto table = db.table(entry);
            TableCursor cursor = db.cursor(*table);
            std::uint64_t read = 0, refused = 0;
            for (std::uint64_t i = 0; cursor.seek(i); ++i) {
                try {
                    const std::vector<Value> values = db.values(*table, cursor.row());
                    if (std::get<MultiValue>(values[1]).values.size() < 150000)
                        return false;
                    ++read;
                } catch (const Error& e) {
                    ++refused;
                }
            }
            return read > 0 && read < 100 && refused > 150000;
        }
        return false;
    }));
}

} // namespace
} // namespace kova::jet::test
