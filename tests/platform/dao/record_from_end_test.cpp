// Records read back from the end of a table without counting it (Recordset::readRecordFromEnd):
// the same records as read from the start, and only the pages at the end are read.

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "generator.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

namespace kova {
namespace {

using generator::ColumnKind;

// Deleted rows between the live ones, and memos that take pages of their own.
const generator::TableDescription kTable{.name = "T",
                                         .columns = {{"Id", ColumnKind::Long, 50, true}, {"Note", ColumnKind::Memo}},
                                         .rows = 3000,
                                         .seed = 7,
                                         .deletedRate = 0.2,
                                         .memoLength = 300};

std::int32_t idOf(const std::vector<dao::Variant>& values)
{
    return std::get<std::int32_t>(values.at(0));
}

TEST(RecordFromEnd, GivesTheRecordsReadFromTheStartInReverse)
{
    test::ScratchFolder folder;
    const auto file = folder / "t.mdb";
    generator::writeDatabase({{kTable}}, file);
    dao::Database database(file);
    auto records = database.tableDef("T").openRecordset();
    std::vector<std::int32_t> forward;
    records->readRecords(0, [&](std::vector<dao::Variant>& values) {
        forward.push_back(idOf(values));
        return true;
    });
    ASSERT_EQ(forward.size(), kTable.rows);

    auto fromEnd = database.tableDef("T").openRecordset();
    for (const std::uint64_t back : {0ul, 1ul, 57ul, 1499ul, 2998ul, 2999ul, 1ul, 0ul}) {
        const auto values = fromEnd->readRecordFromEnd(static_cast<std::int64_t>(back));
        ASSERT_TRUE(values) << back;
        EXPECT_EQ(idOf(*values), forward[kTable.rows - 1 - back]) << back;
    }
    EXPECT_FALSE(fromEnd->readRecordFromEnd(3000));
    EXPECT_FALSE(fromEnd->readRecordFromEnd(-1));
    // The current record stays the first, and the count is the same after reading from the end.
    EXPECT_EQ(std::get<std::int32_t>(fromEnd->field(0).value), forward[0]);
    EXPECT_EQ(fromEnd->recordCount(), 3000);
    EXPECT_EQ(idOf(*fromEnd->readRecordFromEnd(0)), forward.back());
}

TEST(RecordFromEnd, ReadsOnlyThePagesAtTheEnd)
{
    test::ScratchFolder folder;
    const auto file = folder / "t.mdb";
    generator::TableDescription big = kTable;
    big.rows = 200000;
    big.memoLength = 0;
    generator::writeDatabase({{big}}, file);
    dao::Database database(file);
    auto records = database.tableDef("T").openRecordset();
    const std::uint64_t before = database.pagesRead();
    ASSERT_TRUE(records->readRecordFromEnd(0));
    ASSERT_TRUE(records->readRecordFromEnd(100));
    // The table has some thousand data pages; the last records take a run of pages at most.
    EXPECT_LE(database.pagesRead() - before, 64u);
    EXPECT_EQ(records->storedCount(), 200000);
    // Counting reads them all.
    EXPECT_EQ(records->recordCount(), 200000);
    EXPECT_GT(database.pagesRead() - before, 1000u);
}

} // namespace
} // namespace kova
