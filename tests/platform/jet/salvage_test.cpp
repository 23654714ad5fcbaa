// The salvage read: of a sound file, every record as the normal read gives it and nothing lost;
// of damaged copies of real and generated files, every record on the pages left whole, exactly,
// never a record the original did not hold, and an account whose counts add up. The real files
// kept aside (KOVA_ASIDE, files from other sources that the salvage read was not built on) go
// through the same checks as those of tests/data/real, where they are there.

#include "jet_test_support.h"

#include "generator.h"
#include "platform/jet/database.h"
#include "platform/jet/salvage.h"
#include "support/damaged_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace kova::jet::test {
namespace {

using kova::test::Damage;
using kova::test::DamageKind;
using kova::test::damagedCopy;

// Values equal as stored: floating-point values bit for bit, so that a NaN equals itself.
bool sameValue(const Value& a, const Value& b)
{
    const auto bits = [](const auto* x, const auto* y) { return y && std::memcmp(x, y, sizeof *x) == 0; };
    if (const auto* x = std::get_if<double>(&a))
        return bits(x, std::get_if<double>(&b));
    if (const auto* x = std::get_if<float>(&a))
        return bits(x, std::get_if<float>(&b));
    if (const auto* x = std::get_if<DateTime>(&a))
        return bits(&x->days, b.index() == a.index() ? &std::get<DateTime>(b).days : nullptr);
    return a == b;
}

bool sameValues(const std::vector<Value>& a, const std::vector<Value>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameValue);
}

struct Salvaged {
    std::string table;
    std::uint32_t page;
    std::uint16_t slot;
    std::uint32_t bodyPage;
    std::vector<Value> values;
};

// Everything a salvage read gives for a file.
struct SalvageResult {
    bool opensNormally = false;
    bool cutShort = false;
    std::vector<Salvaged> records;
    std::map<std::string, TableAccount> accounts;     // by table name
    std::map<std::string, std::uint32_t> definitions; // table name -> definition page
    std::set<std::string> recovered;
    // Tables whose values are typed through their catalog records: calculated columns (their
    // result types are in the table's properties).
    std::set<std::string> typedThroughCatalog;
    TableAccount catalog;
    std::vector<OrphanRows> orphans;

    // Something is lost anywhere in the file.
    bool damaged() const
    {
        if (cutShort || catalog.damaged() || !orphans.empty())
            return true;
        return std::any_of(accounts.begin(), accounts.end(), [](const auto& a) { return a.second.damaged(); });
    }
};

SalvageResult salvageOf(const std::filesystem::path& path)
{
    SalvageResult result;
    Salvage salvage(path);
    result.opensNormally = !salvage.catalogError();
    result.catalog = salvage.catalog();
    for (const CatalogEntry& entry : salvage.tables()) {
        result.definitions[entry.name] = static_cast<std::uint32_t>(entry.id);
        if (salvage.recovered(entry))
            result.recovered.insert(entry.name);
        try {
            for (const Column& c : salvage.database().table(entry)->def.columns)
                if (c.calculated())
                    result.typedThroughCatalog.insert(entry.name);
        } catch (const Error&) {
            // A definition that does not read: the account says so.
        }
        result.accounts[entry.name] = salvage.read(entry, [&](SalvagedRecord& r) {
            result.records.push_back({entry.name, r.page, r.slot, r.bodyPage, std::move(r.values)});
        });
    }
    result.orphans = salvage.orphans();
    result.cutShort = salvage.cutShort();
    return result;
}

// The records of every local table through the normal read, in its order; nothing for a table
// whose normal read fails.
std::map<std::string, std::optional<std::vector<std::vector<Value>>>> normalRead(const std::filesystem::path& path)
{
    std::map<std::string, std::optional<std::vector<std::vector<Value>>>> tables;
    Database db(path);
    for (const CatalogEntry& entry : db.tables()) {
        if (entry.type != ObjectType::LocalTable)
            continue;
        try {
            const auto info = db.table(entry);
            TableCursor cursor = db.cursor(*info);
            std::vector<std::vector<Value>> records;
            for (std::uint64_t i = 0; cursor.seek(i); ++i)
                records.push_back(db.values(*info, cursor.row()));
            tables[entry.name] = std::move(records);
        } catch (const Error&) {
            tables[entry.name] = std::nullopt;
        }
    }
    return tables;
}

const std::filesystem::path kAside = KOVA_ASIDE;

// The database files below `root`, those with a password or encryption left out; none where
// there is no such folder.
std::vector<std::filesystem::path> soundFilesIn(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(root))
        return files;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
        const auto extension = file.path().extension();
        if (file.is_regular_file() && (extension == ".mdb" || extension == ".accdb")
            && file.path().parent_path().filename() != "protected")
            files.push_back(file.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SalvageOfRealFiles, SoundFilesGiveTheNormalReadsRecordsAndLoseNothing)
{
    std::vector<std::filesystem::path> files = soundFilesIn(fixture(""));
    EXPECT_GT(files.size(), 50u);
    const std::vector<std::filesystem::path> aside = soundFilesIn(kAside);
    files.insert(files.end(), aside.begin(), aside.end());
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const auto normal = normalRead(file);
        const SalvageResult salvaged = salvageOf(file);
        EXPECT_TRUE(salvaged.opensNormally);
        EXPECT_FALSE(salvaged.damaged());
        EXPECT_FALSE(salvaged.catalog.normalError.has_value());
        EXPECT_TRUE(salvaged.recovered.empty());
        for (const auto& [name, records] : normal) {
            SCOPED_TRACE(name);
            const TableAccount& account = salvaged.accounts.at(name);
            if (!records) {
                // The normal read fails on a sound file only where the salvage says why.
                EXPECT_TRUE(account.normalError.has_value());
                continue;
            }
            EXPECT_FALSE(account.normalError.has_value()) << *account.normalError;
            std::vector<const Salvaged*> found;
            for (const Salvaged& r : salvaged.records)
                if (r.table == name)
                    found.push_back(&r);
            ASSERT_EQ(found.size(), records->size());
            EXPECT_EQ(account.read, records->size());
            for (std::size_t i = 0; i < found.size(); ++i)
                EXPECT_TRUE(sameValues(found[i]->values, (*records)[i])) << "record " << i;
        }
    }
}

// A database written by the generator: a table over many data pages with long values on pages of
// their own, and two small ones.
std::vector<std::uint8_t> generatedDatabase()
{
    using generator::ColumnKind;
    generator::TableDescription orders{.name = "Orders", .rows = 2500, .seed = 3, .nullRate = 0.1, .deletedRate = 0.05};
    orders.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text, 40}, {"Amount", ColumnKind::Currency},
                      {"Day", ColumnKind::DateTime}, {"Done", ColumnKind::YesNo}};
    generator::TableDescription notes{.name = "Notes", .rows = 40, .seed = 4, .memoLength = 3000};
    notes.columns = {{"Id", ColumnKind::Long}, {"Text", ColumnKind::Memo}};
    generator::TableDescription small{.name = "Small", .rows = 5, .seed = 5};
    small.columns = {{"Id", ColumnKind::Long}, {"Name", ColumnKind::Text}};
    ScratchFile out({});
    generator::writeDatabase({{orders, notes, small}}, out.path());
    return readFile(out.path());
}

// Where the structures of one table and of the catalog lie in a sound file.
struct Layout {
    std::string table;                   // the table damaged
    std::uint32_t definition = 0;        // its definition page
    std::uint32_t map = 0;               // the page of its usage map's row
    std::vector<std::uint32_t> pages;    // its data pages, ascending
    std::uint32_t catalogPage = 0;       // the first data page of the catalog
};

Layout layoutOf(const std::filesystem::path& path, const std::string& table, const SalvageResult& sound)
{
    Layout layout;
    layout.table = table;
    Database db(path);
    for (const CatalogEntry& entry : db.tables())
        if (entry.name == table)
            layout.map = db.table(entry)->def.ownedPages >> 8;
    layout.definition = sound.definitions.at(table);
    for (const Salvaged& r : sound.records)
        if (r.table == table && std::find(layout.pages.begin(), layout.pages.end(), r.page) == layout.pages.end())
            layout.pages.push_back(r.page);
    std::sort(layout.pages.begin(), layout.pages.end());
    // The catalog's own records come first in a file; its data page is the page after its
    // definition's that holds its first record: the lowest page owned by page 2.
    std::vector<std::uint8_t> bytes = readFile(path);
    const std::uint32_t pageSize = kova::test::pageSizeOf(bytes);
    for (std::uint32_t p = 3; p < bytes.size() / pageSize; ++p) {
        const std::uint8_t* page = bytes.data() + std::size_t{p} * pageSize;
        if (page[0] == 0x01 && page[4] == 2 && page[5] == 0 && page[6] == 0 && page[7] == 0) {
            layout.catalogPage = p;
            break;
        }
    }
    return layout;
}

struct Case {
    const char* what;
    std::function<Damage(const Layout&)> damage;
    int normalOpens;        // the damaged copy still opens normally: 1, or not: 0, or either: -1
    bool loses;             // something is lost
    bool tableLost;         // the damaged table loses every record (its definition is gone)
};

const Case kCases[] = {
    {"a data page zeroed", [](const Layout& l) { return Damage{DamageKind::ZeroPage, l.pages.front()}; }, true, true,
     false},
    {"a data page of random bytes",
     [](const Layout& l) { return Damage{DamageKind::RandomPage, l.pages.back(), 11}; }, true, true, false},
    // The page may hold the catalog's map too.
    {"the usage map's page zeroed", [](const Layout& l) { return Damage{DamageKind::ZeroPage, l.map}; }, -1, true,
     false},
    {"the table definition zeroed", [](const Layout& l) { return Damage{DamageKind::ZeroPage, l.definition}; },
     true, true, true},
    {"the catalog's definition zeroed", [](const Layout&) { return Damage{DamageKind::ZeroPage, 2}; }, false, true,
     false},
    // A page of the catalog lost: the normal opening fails rather than list fewer tables.
    {"the catalog's data page of random bytes",
     [](const Layout& l) { return Damage{DamageKind::RandomPage, l.catalogPage, 5}; }, false, true, false},
    // A cut may take the catalog's long values, and the normal opening with them.
    {"cut within the table's last page", [](const Layout& l) { return Damage{DamageKind::CutInPage, l.pages.back()}; },
     -1, true, false},
    {"cut where the table's last page begins",
     [](const Layout& l) { return Damage{DamageKind::CutAtPage, l.pages.back()}; }, -1, true, false},
    {"the stored count stale", [](const Layout& l) { return Damage{DamageKind::StaleCount, l.definition, 7}; }, true,
     false, false},
};

// The pages that a damage destroys.
bool destroyed(const Damage& damage, std::uint32_t page)
{
    switch (damage.kind) {
    case DamageKind::ZeroPage:
    case DamageKind::RandomPage: return page == damage.page;
    case DamageKind::CutInPage:
    case DamageKind::CutAtPage: return page >= damage.page;
    case DamageKind::StaleCount: return false;
    }
    return false;
}

// Checks the salvage of a damaged copy against the salvage of the sound file (which equals its
// normal read, above).
void checkDamagedCopy(const std::vector<std::uint8_t>& image, const std::string& table, const SalvageResult& sound,
                      const Layout& layout, const Case& c)
{
    SCOPED_TRACE(c.what);
    const Damage damage = c.damage(layout);
    ScratchFile copy(damagedCopy(image, damage));
    const SalvageResult damaged = salvageOf(copy.path());
    if (c.normalOpens >= 0) {
        EXPECT_EQ(damaged.opensNormally, c.normalOpens == 1);
    }
    EXPECT_EQ(damaged.damaged(), c.loses);

    // A recovered table is the sound file's table of the same definition page.
    std::map<std::uint32_t, std::string> byDefinition;
    for (const auto& [name, page] : sound.definitions)
        byDefinition[page] = name;
    const auto soundName = [&](const std::string& name) {
        if (!damaged.recovered.contains(name))
            return name;
        const auto it = byDefinition.find(damaged.definitions.at(name));
        return it == byDefinition.end() ? std::string() : it->second;
    };

    // Never a record the sound file does not hold, in the same place.
    std::map<std::tuple<std::string, std::uint32_t, std::uint16_t>, const Salvaged*> soundAt;
    for (const Salvaged& r : sound.records)
        soundAt[{r.table, r.page, r.slot}] = &r;
    std::set<std::tuple<std::string, std::uint32_t, std::uint16_t>> found;
    std::map<std::string, std::uint64_t> read;
    for (const Salvaged& r : damaged.records) {
        const std::string name = soundName(r.table);
        ++read[r.table];
        const auto it = soundAt.find({name, r.page, r.slot});
        ASSERT_NE(it, soundAt.end()) << r.table << " page " << r.page << " slot " << r.slot;
        EXPECT_TRUE(sameValues(r.values, it->second->values)) << r.table << " page " << r.page << " slot " << r.slot;
        found.insert({name, r.page, r.slot});
    }
    // Every record on pages left whole. A cut also takes the long values that lie past it, of
    // records before it: there only the records of the table damaged, which keeps its values in
    // its rows, are looked for. Two known limits: once the catalog is damaged, the records of
    // tables with calculated columns are lost, though their pages are whole (the result types are
    // in their catalog records; the accounts below count them); and when the catalog's own entry
    // is lost, the catalog's records left are in its account only, as no table of the list names
    // them.
    const bool cut = damage.kind == DamageKind::CutInPage || damage.kind == DamageKind::CutAtPage;
    const bool catalogDamaged = !damaged.opensNormally || damaged.catalog.damaged();
    const bool catalogListed = std::any_of(damaged.definitions.begin(), damaged.definitions.end(),
                                           [](const auto& d) { return d.second == 2; });
    std::uint64_t catalogLeft = 0;
    for (const Salvaged& r : sound.records) {
        if (destroyed(damage, r.page) || destroyed(damage, r.bodyPage) || (cut && r.table != table))
            continue;
        if (sound.definitions.at(r.table) == 2 && !catalogListed) {
            ++catalogLeft;
            continue;
        }
        if (destroyed(damage, sound.definitions.at(r.table))
            || (catalogDamaged && sound.typedThroughCatalog.contains(r.table)))
            continue;
        EXPECT_TRUE(found.contains({r.table, r.page, r.slot})) << r.table << " page " << r.page << " slot " << r.slot;
    }
    if (!catalogListed && !cut) {
        EXPECT_EQ(damaged.catalog.found(), catalogLeft);
    }
    // Accounts that add up: the records handed on, and rows read or lost that the sound file
    // holds on pages still there.
    for (const auto& [name, account] : damaged.accounts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(account.read, read[name]);
        const std::string original = soundName(name);
        if (original.empty())
            continue; // a definition the sound file does not read as a table
        if (!sound.accounts.contains(original) || account.definitionError)
            continue;
        std::uint64_t left = 0;
        for (const Salvaged& r : sound.records)
            left += r.table == original && !destroyed(damage, r.page);
        if (account.damagedPages.count == 0 && account.pastEnd == 0) {
            EXPECT_EQ(account.found(), left);
        }
    }
    const std::string recoveredName = "Recovered table " + std::to_string(layout.definition);
    ASSERT_TRUE(damaged.accounts.contains(table) || damaged.accounts.contains(recoveredName));
    const TableAccount& account = damaged.accounts.at(damaged.accounts.contains(table) ? table : recoveredName);
    if (c.tableLost) {
        EXPECT_TRUE(account.definitionError.has_value());
        EXPECT_EQ(account.read, 0u);
        EXPECT_GT(account.lost, 0u);
    }
    if (damage.kind == DamageKind::StaleCount) {
        EXPECT_TRUE(account.countDiffers());
        EXPECT_EQ(account.storedCount, sound.accounts.at(table).storedCount + 7);
    }
    if (damage.kind == DamageKind::ZeroPage && damage.page == layout.map) {
        EXPECT_FALSE(account.mapRead);
    }
}

void checkEveryCase(const std::vector<std::uint8_t>& image, const std::string& table)
{
    ScratchFile sound(image);
    const SalvageResult result = salvageOf(sound.path());
    ASSERT_FALSE(result.damaged());
    const Layout layout = layoutOf(sound.path(), table, result);
    ASSERT_GE(layout.pages.size(), 1u);
    for (const Case& c : kCases)
        checkDamagedCopy(image, table, result, layout, c);
}

TEST(SalvageOfDamagedCopies, GeneratedDatabase)
{
    checkEveryCase(generatedDatabase(), "Orders");
}

// A real file and the table that its damaged copies damage: a file of tests/data/real, or one
// kept aside.
struct RealFile {
    bool aside;
    const char* file;
    const char* table;
};

std::filesystem::path pathOf(const RealFile& f)
{
    return f.aside ? kAside / f.file : fixture(f.file);
}

const RealFile kRealFiles[] = {
    {false, "jet4/jackcess-testV2000.mdb", "Table1"},
    {false, "jet3/jackcess-testV1997.mdb", "Table1"},
    {false, "jet4/jackcess-overflowTestV2000.mdb", "Table1"}, // rows that overflow to other pages
    {false, "ace/mdbreader-V2016-attachments.accdb", "Table1"}, // attachments, in a flat table's pages
    // attachments, multi-value fields and version history: with the catalog lost, their tables are
    // found by their definitions
    {false, "ace/jackcess-complexDataTestV2007.accdb", "Table1"},
};

// Each with its largest table: long text and rich text memos, OLE values on pages of their own,
// a Jet 3 file in code page 936, tables named with quotes, symbols and Greek letters.
const RealFile kAsideFiles[] = {
    {true, "ace/tika-testAccess2.accdb", "Table1"},
    {true, "jet4/tika-testAccess2_2000.mdb", "Table1"},
    {true, "jet4/tika-testAccess2_2002-2003.mdb", "Table1"},
    {true, "ace/ucanaccess-blobOleLazyLoading.accdb", "OleTable"},
    {true, "ace/ucanaccess-badDb.accdb", "Tabella1"},
    {true, "ace/ucanaccess-githubIssue16.accdb", "Designation"},
    {true, "jet3/ucanaccess-charsetGBK.mdb", "table1"},
    {true, "jet4/accessparser-test.mdb", "ClarotyTable"},
};

class SalvageOfDamagedRealFiles : public testing::TestWithParam<RealFile> {
protected:
    void SetUp() override
    {
        if (GetParam().aside && !std::filesystem::is_directory(kAside))
            GTEST_SKIP() << "no files kept aside at " << kAside;
        original_ = readFile(pathOf(GetParam()));
        ASSERT_FALSE(original_.empty()) << pathOf(GetParam());
    }

    std::vector<std::uint8_t> original_;
};

TEST_P(SalvageOfDamagedRealFiles, EveryDamage)
{
    checkEveryCase(original_, GetParam().table);
}

// Each page of a file zeroed in turn: whatever the page held (a catalog, a map, a definition, a
// long value, rows, the items of an attachment field), the salvage hands on only records that the
// sound file holds at the same place, with the same values, under their table's name or as the
// recovered table of the same definition page.
TEST_P(SalvageOfDamagedRealFiles, AnyPageZeroedNeverGivesARecordTheFileDidNotHold)
{
    ScratchFile soundFile(original_);
    const SalvageResult sound = salvageOf(soundFile.path());
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint16_t>, const Salvaged*> soundAt;
    for (const Salvaged& r : sound.records)
        soundAt[{sound.definitions.at(r.table), r.page, r.slot}] = &r;
    const std::uint32_t pages = static_cast<std::uint32_t>(original_.size() / kova::test::pageSizeOf(original_));
    for (std::uint32_t page = 1; page < pages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        ScratchFile copy(damagedCopy(original_, {DamageKind::ZeroPage, page}));
        const SalvageResult damaged = salvageOf(copy.path());
        for (const Salvaged& r : damaged.records) {
            const auto it = soundAt.find({damaged.definitions.at(r.table), r.page, r.slot});
            ASSERT_NE(it, soundAt.end()) << r.table << " page " << r.page << " slot " << r.slot;
            EXPECT_TRUE(sameValues(r.values, it->second->values)) << r.table;
            if (!damaged.recovered.contains(r.table)) {
                EXPECT_EQ(r.table, it->second->table);
            }
        }
    }
}

std::string nameOf(const testing::TestParamInfo<RealFile>& info)
{
    std::string name = std::filesystem::path(info.param.file).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Real, SalvageOfDamagedRealFiles, testing::ValuesIn(kRealFiles), nameOf);
INSTANTIATE_TEST_SUITE_P(KeptAside, SalvageOfDamagedRealFiles, testing::ValuesIn(kAsideFiles), nameOf);

// Bursts of changed bytes anywhere past the header: the salvage reads what it can and accounts
// for every record it hands on, whatever the changes hit; it never raises for damage.
TEST(SalvageOfDamagedCopies, ChangedBytesAnywhereAreReadOrAccountedFor)
{
    std::mt19937 random(20261214);
    std::vector<std::filesystem::path> files;
    for (const char* name : {"jet3/jackcess-testV1997.mdb", "jet4/jackcess-testV2000.mdb",
                             "jet4/jackcess-overflowTestV2000.mdb", "ace/jackcess-complexDataTestV2007.accdb",
                             "ace/jackcess-calcFieldTestV2010.accdb"})
        files.push_back(fixture(name));
    const std::vector<std::filesystem::path> aside = soundFilesIn(kAside);
    files.insert(files.end(), aside.begin(), aside.end());
    for (const std::filesystem::path& file : files) {
        const std::vector<std::uint8_t> original = readFile(file);
        for (int round = 0; round < 30; ++round) {
            SCOPED_TRACE(file.filename().string() + " round " + std::to_string(round));
            std::vector<std::uint8_t> bytes = original;
            std::uniform_int_distribution<std::size_t> at(2048, bytes.size() - 1);
            for (int i = 0; i < 24; ++i)
                bytes[at(random)] = static_cast<std::uint8_t>(random());
            ScratchFile copy(bytes);
            try {
                const SalvageResult result = salvageOf(copy.path());
                std::map<std::string, std::uint64_t> handed;
                for (const Salvaged& r : result.records)
                    ++handed[r.table];
                for (const auto& [table, account] : result.accounts)
                    EXPECT_EQ(account.read, handed[table]) << table;
            } catch (const Error& e) {
                // Only a header that no longer reads refuses the file.
                EXPECT_EQ(e.page, std::nullopt) << e.what();
            }
        }
    }
}

} // namespace
} // namespace kova::jet::test
