// Damaged files: every copy is read or refused with an engine error, never a crash or a hang,
// and structures that point back at themselves are caught.

#include "jet_test_support.h"

#include "platform/jet/data_page.h"
#include "platform/jet/database.h"
#include "platform/jet/usage_map.h"

#include <gtest/gtest.h>

#include <random>

namespace kova::jet::test {
namespace {

const char* const kSamples[] = {
    "jet3/jackcess-testV1997.mdb",
    "jet4/jackcess-testV2000.mdb",
    "jet4/jackcess-overflowTestV2000.mdb",
    "ace/jackcess-calcFieldTestV2010.accdb",
    "ace/jackcess-complexDataTestV2007.accdb",
};

// Reads the damaged copy; any engine error is a proper refusal.
void readOrRefuse(const std::vector<std::uint8_t>& bytes, const std::string& what)
{
    ScratchFile file(bytes);
    try {
        readEverything(file.path());
    } catch (const Error&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": not an engine error: " << e.what();
    }
}

TEST(DamagedFiles, TruncatedCopiesAreReadOrRefused)
{
    for (const char* name : kSamples) {
        const std::vector<std::uint8_t> original = readFile(fixture(name));
        for (std::size_t size = 0; size < original.size(); size += original.size() / 23 + 1) {
            std::vector<std::uint8_t> copy(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size));
            readOrRefuse(copy, std::string(name) + " cut to " + std::to_string(size));
        }
    }
}

TEST(DamagedFiles, CopiesWithChangedBytesAreReadOrRefused)
{
    std::mt19937 random(20261213);
    for (const char* name : kSamples) {
        const std::vector<std::uint8_t> original = readFile(fixture(name));
        for (int round = 0; round < 60; ++round) {
            std::vector<std::uint8_t> copy = original;
            // A burst of changes in the pages after the header, where structures live.
            std::uniform_int_distribution<std::size_t> at(2048, copy.size() - 1);
            for (int i = 0; i < 24; ++i)
                copy[at(random)] = static_cast<std::uint8_t>(random());
            readOrRefuse(copy, std::string(name) + " round " + std::to_string(round));
        }
    }
}

// Every file of the fixtures folder, not only the samples: a handful of cut and changed copies
// of each, so that each version and layout the folder holds is covered.
TEST(DamagedFiles, EveryFixtureCutOrChangedIsReadOrRefused)
{
    std::mt19937 random(20261214);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture(""))) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::vector<std::uint8_t> original = readFile(entry.path());
        const std::string name = entry.path().filename().string();
        // Inside the header page, just past the catalog's definition, in the middle, and short
        // of the last page.
        for (std::size_t size : {std::size_t{0x300}, std::size_t{3 * 4096 + 17}, original.size() / 2,
                                 original.size() - 1000}) {
            std::vector<std::uint8_t> copy(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(size));
            readOrRefuse(copy, name + " cut to " + std::to_string(size));
        }
        std::uniform_int_distribution<std::size_t> at(2048, original.size() - 1);
        for (int round = 0; round < 4; ++round) {
            std::vector<std::uint8_t> copy = original;
            for (int i = 0; i < 16; ++i)
                copy[at(random)] = static_cast<std::uint8_t>(random());
            readOrRefuse(copy, name + " changed, round " + std::to_string(round));
        }
    }
    EXPECT_GT(files, 50u);
}

// The table "Table1" of the Jet 4 sample: its definition page and first data page.
struct TableLayout {
    std::uint32_t definition;
    std::uint32_t firstDataPage;
};

TableLayout table1Layout(const std::filesystem::path& path)
{
    Database db(path);
    for (const CatalogEntry& e : db.tables()) {
        if (e.name != "Table1")
            continue;
        auto file = std::make_shared<PageFile>(path);
        file->setPageSize(4096);
        auto pages = readUsageMap(*file, db.format(), db.table(e)->def.ownedPages);
        return {static_cast<std::uint32_t>(e.id), pages.at(0)};
    }
    throw std::runtime_error("no Table1");
}

TEST(DamagedFiles, LoopsAndImpossibleCountsAreCaught)
{
    const auto path = fixture("jet4/jackcess-testV2000.mdb");
    const std::vector<std::uint8_t> original = readFile(path);
    const TableLayout layout = table1Layout(path);
    const std::size_t tdef = std::size_t{layout.definition} * 4096;
    const std::size_t data = std::size_t{layout.firstDataPage} * 4096;

    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> edit;
    } cases[] = {
        {"definition continues on itself", [&](auto& b) { put32(b, tdef + 4, layout.definition); }},
        {"row count of sixty-five thousand", [&](auto& b) { put16(b, data + 0x0C, 0xFFFF); }},
        {"overflow row that points to itself",
         [&](auto& b) {
             const std::uint16_t slot = static_cast<std::uint16_t>(b[data + 0x0E] | (b[data + 0x0F] << 8));
             const std::size_t row = data + (slot & 0x1FFF);
             put16(b, data + 0x0E, static_cast<std::uint16_t>((slot & 0x1FFF) | 0x4000));
             put32(b, row, layout.firstDataPage << 8);
         }},
        {"column count of sixty-five thousand", [&](auto& b) { put16(b, tdef + 0x2D, 0xFFFF); }},
        {"usage map far past the file", [&](auto& b) { put32(b, tdef + 0x37, 0xFFFFFF00); }},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> copy = original;
        c.edit(copy);
        ScratchFile file(copy);
        Database db(file.path());
        const CatalogEntry* table1 = nullptr;
        for (const CatalogEntry& e : db.tables())
            if (e.name == "Table1")
                table1 = &e;
        ASSERT_NE(table1, nullptr);
        try {
            auto table = db.table(*table1);
            TableCursor cursor = db.cursor(*table);
            cursor.count();
            for (std::uint64_t i = 0; cursor.seek(i); ++i)
                db.values(*table, cursor.row());
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name << ": " << e.what();
        }
    }
}

// The error for a damaged definition holds the page where the damage was found and the table
// read through it as fields, also when the failure is given again from what was kept of it.
TEST(DamagedFiles, ErrorHoldsPageAndTable)
{
    const auto path = fixture("jet4/jackcess-testV2000.mdb");
    const TableLayout layout = table1Layout(path);
    std::vector<std::uint8_t> copy = readFile(path);
    put32(copy, std::size_t{layout.definition} * 4096 + 4, layout.definition);
    ScratchFile file(copy);
    Database db(file.path());
    int failures = 0;
    for (const CatalogEntry& e : db.tables()) {
        if (e.name != "Table1")
            continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                db.table(e);
                ADD_FAILURE() << "read without error";
            } catch (const Error& error) {
                ++failures;
                EXPECT_EQ(error.page, std::optional<std::uint32_t>(layout.definition)) << error.what();
                EXPECT_EQ(error.table, std::optional<std::string>("Table1"));
            }
        }
    }
    EXPECT_EQ(failures, 2);
}

} // namespace
} // namespace kova::jet::test
