// The engine's bounds on crafted files: chains that loop or point back, counts far beyond the
// file, a usage map that names one bitmap page over and over, and values or definitions that
// use the same bytes again and again. Each is read within the file's size or refused as
// damaged; the table next to it reads as before. fuzz/README.md states the bounds.

#include "jet_test_support.h"

#include "generator.h"
#include "platform/jet/data_page.h"
#include "platform/jet/database.h"
#include "platform/jet/row.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kova::jet::test {
namespace {

using generator::ColumnKind;

constexpr std::size_t kPage = 4096;
constexpr std::uint64_t kRecords = 3;

std::vector<std::uint8_t> generate(const generator::DatabaseDescription& description)
{
    ScratchFile file({});
    generator::writeDatabase(description, file.path());
    return readFile(file.path());
}

// "Notes": a memo of about 30000 bytes in each record (a chain over several pages) and eight
// short texts. "Wide": 250 columns, so that its definition takes two pages.
std::vector<std::uint8_t> notesAndWide()
{
    generator::TableDescription notes{.name = "Notes", .rows = kRecords, .seed = 3, .memoLength = 30000};
    notes.columns = {{"Id", ColumnKind::Long}, {"Note", ColumnKind::Memo}};
    for (int i = 1; i <= 8; ++i)
        notes.columns.push_back({"Text" + std::to_string(i), ColumnKind::Text, 10});
    generator::TableDescription wide{.name = "Wide", .rows = kRecords, .seed = 4};
    for (int i = 1; i <= 250; ++i)
        wide.columns.push_back({"Column" + std::to_string(i), ColumnKind::Long});
    return generate({{notes, wide}});
}

// The records read from table `name`, with all their values; nothing when it is refused as
// damaged (any other error fails the test).
std::optional<std::uint64_t> recordsRead(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    ScratchFile file(bytes);
    Database db(file.path());
    for (const CatalogEntry& entry : db.tables()) {
        if (entry.name != name)
            continue;
        try {
            auto table = db.table(entry);
            TableCursor cursor = db.cursor(*table);
            const std::uint64_t count = cursor.count();
            std::uint64_t read = 0;
            for (; cursor.seek(read); ++read)
                db.values(*table, cursor.row());
            EXPECT_EQ(read, count) << name;
            return read;
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << e.what();
            return std::nullopt;
        }
    }
    ADD_FAILURE() << "no table " << name;
    return std::nullopt;
}

// Where the structures of the generated file lie, as file offsets.
struct Layout {
    TableDef notes;
    std::uint32_t wide = 0;           // first page of Wide's definition
    std::size_t mapRow = 0;           // Notes' owned-pages map row
    std::size_t mapRowSize = 0;
    std::uint32_t dataPage = 0;       // Notes' first data page
    std::size_t secondChainRow = 0;   // the second row of the first record's memo chain
    std::uint32_t firstChainRow = 0;  // row pointer of the first row of that chain
};

std::size_t offsetIn(const Page& page, Bytes bytes)
{
    return std::size_t{page.number()} * kPage + static_cast<std::size_t>(bytes.data() - page.bytes().data());
}

Bytes rowAt(PageFile& file, std::uint32_t pointer, Page& holder)
{
    const RowPointer at = RowPointer::from(pointer);
    holder = file.page(at.page);
    return DataPage(holder, kJet4Format).row(at.slot).value().bytes;
}

Layout layoutOf(const std::vector<std::uint8_t>& bytes)
{
    ScratchFile scratch(bytes);
    Database db(scratch.path());
    Layout layout;
    for (const CatalogEntry& e : db.tables()) {
        if (e.name == "Notes")
            layout.notes = db.table(e)->def;
        if (e.name == "Wide")
            layout.wide = static_cast<std::uint32_t>(e.id);
    }
    auto file = std::make_shared<PageFile>(scratch.path());
    file->setPageSize(kPage);
    Page holder;
    const Bytes map = rowAt(*file, layout.notes.ownedPages, holder);
    layout.mapRow = offsetIn(holder, map);
    layout.mapRowSize = map.size();

    TableCursor cursor(file, kJet4Format, layout.notes);
    EXPECT_TRUE(cursor.seek(0));
    const RowData record = cursor.row();
    layout.dataPage = record.page.number();
    const Bytes header = Row(record.bytes, kJet4Format, layout.notes).bytes(layout.notes.columns.at(1)).value();
    EXPECT_EQ(header.u8(3) & 0xC0, 0) << "the memo is not stored as a chain";
    layout.firstChainRow = header.u32(4);
    const std::uint32_t second = rowAt(*file, layout.firstChainRow, holder).u32(0);
    layout.secondChainRow = offsetIn(holder, rowAt(*file, second, holder));
    return layout;
}

TEST(Bounds, CraftedStructuresAreReadWithinTheFileOrRefused)
{
    const std::vector<std::uint8_t> original = notesAndWide();
    const Layout layout = layoutOf(original);
    const std::size_t notes = std::size_t{layout.notes.page} * kPage;
    const std::size_t wide = std::size_t{layout.wide} * kPage;
    const std::size_t data = std::size_t{layout.dataPage} * kPage;
    ASSERT_EQ(layout.notes.columns.at(1).name, "Note");
    const std::uint16_t noteSlot = layout.notes.columns[1].varIndex;

    // Each case edits a copy; `reads` is the number of records the edited table still reads,
    // nothing when it must be refused as damaged.
    const struct {
        const char* name;
        const char* table;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        std::optional<std::uint64_t> reads;
    } cases[] = {
        {"definition chain that loops over two pages", "Wide",
         [&](auto& b) { put32(b, wide + kPage + 4, layout.wide); }, std::nullopt},
        {"stored row count of four billion", "Notes", [&](auto& b) { put32(b, notes + 0x10, 0xFFFFFFFF); }, kRecords},
        {"logical index count of four billion", "Notes", [&](auto& b) { put32(b, notes + 0x2F, 0xFFFFFFFF); },
         kRecords},
        {"real index count of four billion", "Notes", [&](auto& b) { put32(b, notes + 0x33, 0xFFFFFFFF); },
         std::nullopt},
        {"column count of sixty-five thousand", "Notes", [&](auto& b) { put16(b, notes + 0x2D, 0xFFFF); },
         std::nullopt},
        {"memo chain that points back to its first row", "Notes",
         [&](auto& b) { put32(b, layout.secondChainRow, layout.firstChainRow); }, std::nullopt},
        {"two overflow rows that point to each other", "Notes",
         [&](auto& b) {
             for (std::uint16_t slot = 0; slot < 2; ++slot) {
                 const std::size_t word = data + 0x0E + 2u * slot;
                 const std::uint16_t start = static_cast<std::uint16_t>((b[word] | (b[word + 1] << 8)) & 0x1FFF);
                 put16(b, word, static_cast<std::uint16_t>(start | 0x4000));
                 put32(b, data + start, (layout.dataPage << 8) | (1u - slot));
             }
         },
         std::nullopt},
        {"usage map that names one bitmap page in every entry", "Notes",
         [&](auto& b) {
             // A bitmap page at the end of the file with a bit for every page it can name.
             const auto bitmap = static_cast<std::uint32_t>(b.size() / kPage);
             b.resize(b.size() + kPage, 0xFF);
             b[std::size_t{bitmap} * kPage] = 0x05;
             b[std::size_t{bitmap} * kPage + 1] = 0x01;
             put16(b, std::size_t{bitmap} * kPage + 2, 0);
             b[layout.mapRow] = 0x01;
             for (std::size_t at = 1; at + 4 <= layout.mapRowSize; at += 4)
                 put32(b, layout.mapRow + at, bitmap);
         },
         kRecords},
        {"eight columns that read the same memo", "Notes",
         [&](auto& b) {
             for (std::size_t i = 2; i < layout.notes.columns.size(); ++i) {
                 const std::size_t descriptor = notes + 0x3F + 25 * i;
                 b[descriptor] = kMemo;
                 put16(b, descriptor + 7, noteSlot);
             }
         },
         std::nullopt},
    };
    // The shared memo alone, read by all nine columns, is larger than the file.
    ASSERT_GT(9 * 30000u, original.size());
    ASSERT_EQ(recordsRead(original, "Notes"), kRecords);
    ASSERT_EQ(recordsRead(original, "Wide"), kRecords);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> copy = original;
        c.edit(copy);
        EXPECT_EQ(recordsRead(copy, c.table), c.reads);
        const char* other = std::string(c.table) == "Notes" ? "Wide" : "Notes";
        EXPECT_EQ(recordsRead(copy, other), kRecords);
    }
}

// Tables whose definitions each continue on the next table's definition page: every definition
// holds all those after it, so together they would take far more pages than the file has.
TEST(Bounds, DefinitionsThatShareTheirPagesAreRefused)
{
    generator::DatabaseDescription description;
    for (int i = 1; i <= 16; ++i)
        description.tables.push_back({.name = "T" + std::to_string(i), .columns = {{"Id", ColumnKind::Long}}, .rows = 1});
    std::vector<std::uint8_t> bytes = generate(description);
    ScratchFile original(bytes);
    const Database generated(original.path());
    std::vector<std::uint32_t> definitions;
    for (const CatalogEntry& e : generated.tables())
        if (e.name.starts_with("T"))
            definitions.push_back(static_cast<std::uint32_t>(e.id));
    ASSERT_EQ(definitions.size(), 16u);
    for (std::size_t i = 0; i + 1 < definitions.size(); ++i)
        put32(bytes, std::size_t{definitions[i]} * kPage + 4, definitions[i + 1]);

    ScratchFile file(bytes);
    Database db(file.path());
    std::uint64_t pages = 0;
    int refused = 0;
    for (const CatalogEntry& e : db.tables()) {
        if (!e.name.starts_with("T"))
            continue;
        try {
            pages += db.table(e)->def.pages;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Damaged) << error.what();
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_LE(pages, bytes.size() / kPage);
}

} // namespace
} // namespace kova::jet::test
