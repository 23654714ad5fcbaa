// Counting a table of many runs of pages, read ahead and counted in parts on several threads:
// the count is the table's number of live records, the damaged page named is the first in
// order (a page zeroed or overwritten is damaged, a page given to another table holds none of
// the records), and a file cut short after the table was opened is refused as damaged when it is
// counted.

#include "jet_test_support.h"

#include "generator.h"
#include "platform/jet/database.h"

#include <gtest/gtest.h>

#include <string>

namespace kova::jet::test {
namespace {

constexpr std::size_t kPage = 4096;
// Some 1 150 data pages: dozens of runs, and two parts of at least 512 pages each.
constexpr std::uint64_t kRecords = 60000;

// One table of kRecords live records, with deleted rows among them, and a small table after it.
const std::vector<std::uint8_t>& bigTable()
{
    static const std::vector<std::uint8_t> bytes = [] {
        using generator::ColumnKind;
        generator::TableDescription big{.name = "Big", .rows = kRecords, .seed = 7, .nullRate = 0.05,
                                        .deletedRate = 0.02};
        big.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text, 40}, {"Day", ColumnKind::DateTime},
                       {"City", ColumnKind::Text, 30}};
        generator::TableDescription small{.name = "Small", .rows = 3, .seed = 8};
        small.columns = {{"Id", ColumnKind::Long}};
        ScratchFile file({});
        generator::writeDatabase({{big, small}}, file.path());
        return readFile(file.path());
    }();
    return bytes;
}

std::shared_ptr<const TableInfo> tableNamed(Database& db, const std::string& name)
{
    for (const CatalogEntry& entry : db.tables())
        if (entry.name == name)
            return db.table(entry);
    throw std::runtime_error("no table " + name);
}

// The data pages of the table defined on page `tablePage`, ascending.
std::vector<std::uint32_t> dataPagesOf(const std::vector<std::uint8_t>& bytes, std::uint32_t tablePage)
{
    std::vector<std::uint32_t> pages;
    for (std::size_t at = kPage; at + kPage <= bytes.size(); at += kPage) {
        const std::uint32_t owner = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | bytes[at + 7] << 24;
        if (bytes[at] == 0x01 && owner == tablePage)
            pages.push_back(static_cast<std::uint32_t>(at / kPage));
    }
    return pages;
}

// The count of table "Big" in `bytes`, or the message of the error that refused it.
std::string countOf(const std::vector<std::uint8_t>& bytes)
{
    ScratchFile file(bytes);
    Database db(file.path());
    auto big = tableNamed(db, "Big");
    try {
        return std::to_string(db.cursor(*big).count());
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged) << e.what();
        return e.what();
    }
}

TEST(TableCount, CountsEveryLiveRecordAndMovesToTheLast)
{
    ScratchFile file(bigTable());
    Database db(file.path());
    auto big = tableNamed(db, "Big");
    ASSERT_GT(dataPagesOf(bigTable(), big->def.page).size(), 1024u);
    TableCursor cursor = db.cursor(*big);
    EXPECT_EQ(cursor.count(), kRecords);
    EXPECT_TRUE(cursor.seek(kRecords - 1));
    EXPECT_FALSE(cursor.seek(kRecords));
    EXPECT_EQ(db.cursor(*tableNamed(db, "Small")).count(), 3u);
}

TEST(TableCount, TheFirstDamagedPageInOrderIsNamed)
{
    std::uint32_t tablePage = 0;
    {
        ScratchFile file(bigTable());
        Database db(file.path());
        tablePage = tableNamed(db, "Big")->def.page;
    }
    const std::vector<std::uint32_t> pages = dataPagesOf(bigTable(), tablePage);
    const std::uint32_t early = pages.at(10);
    const std::uint32_t late = pages.at(pages.size() - 10);
    using Damage = void (*)(std::vector<std::uint8_t>&, std::uint32_t);
    // A row count past 256 (the word at 0x0C of a Jet 4 data page) refuses the page.
    const Damage rowCount = [](std::vector<std::uint8_t>& bytes, std::uint32_t page) {
        put16(bytes, std::size_t{page} * kPage + 0x0C, 300);
    };
    // A page that the usage map lists, zeroed or overwritten: its records are lost, never
    // passed over as if the page were another table's.
    const Damage zeroed = [](std::vector<std::uint8_t>& bytes, std::uint32_t page) {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{page} * kPage), kPage, 0);
    };
    const Damage overwritten = [](std::vector<std::uint8_t>& bytes, std::uint32_t page) {
        for (std::size_t i = 0; i < kPage; ++i)
            bytes[std::size_t{page} * kPage + i] = static_cast<std::uint8_t>(0xA7 + i * 31);
    };
    struct Case {
        Damage damage;
        std::vector<std::uint32_t> damaged;
        std::uint32_t named;
    };
    for (const Case& c : {Case{rowCount, {late}, late}, Case{rowCount, {early}, early},
                          Case{rowCount, {early, late}, early}, Case{zeroed, {late}, late},
                          Case{overwritten, {early, late}, early}}) {
        std::vector<std::uint8_t> bytes = bigTable();
        for (std::uint32_t page : c.damaged)
            c.damage(bytes, page);
        EXPECT_NE(countOf(bytes).find("(page " + std::to_string(c.named) + ")"), std::string::npos)
            << countOf(bytes);
    }
}

TEST(TableCount, APageGivenToAnotherTableHoldsNoneOfItsRecords)
{
    std::uint32_t bigPage = 0;
    std::uint32_t smallPage = 0;
    std::uint64_t onPage = 0;
    std::vector<std::uint8_t> bytes = bigTable();
    const std::uint32_t page = [&] {
        ScratchFile file(bytes);
        Database db(file.path());
        bigPage = tableNamed(db, "Big")->def.page;
        smallPage = tableNamed(db, "Small")->def.page;
        return dataPagesOf(bytes, bigPage).at(5);
    }();
    // The page's live rows, from its slot table (Jet 4: count at 0x0C, slots from 0x0E).
    const std::size_t at = std::size_t{page} * kPage;
    const std::size_t slots = bytes[at + 0x0C] | std::size_t{bytes[at + 0x0D]} << 8;
    for (std::size_t slot = 0; slot < slots; ++slot)
        onPage += !(bytes[at + 0x0E + 2 * slot + 1] & 0x80);
    ASSERT_GT(onPage, 0u);
    put32(bytes, at + 4, smallPage); // the map still lists it; its header names another owner
    EXPECT_EQ(countOf(bytes), std::to_string(kRecords - onPage));
}

TEST(TableCount, AFileCutShortWhileCountedIsRefusedAsDamaged)
{
    ScratchFile file(bigTable());
    Database db(file.path());
    auto big = tableNamed(db, "Big");
    TableCursor cursor = db.cursor(*big);
    std::filesystem::resize_file(file.path(), bigTable().size() / 2);
    try {
        cursor.count();
        ADD_FAILURE() << "a file cut short was counted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged) << e.what();
    }
}

} // namespace
} // namespace kova::jet::test
