#include "damaged_files.h"

#include "generator.h"
#include "platform/jet/salvage.h"
#include "support/damaged_copy.h"
#include "support/scratch.h"

#include <string>
#include <vector>

namespace kova::exporting::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    const std::string text = kova::test::readFile(file);
    return {text.begin(), text.end()};
}

void write(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    kova::test::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

} // namespace

DamagedFiles writeDamagedFiles(const fs::path& folder)
{
    DamagedFiles files;
    files.sound = folder / "sound.mdb";
    const generator::ColumnDescription id{"Id", generator::ColumnKind::Long};
    const generator::ColumnDescription label{"Label", generator::ColumnKind::Text};
    generator::writeDatabase({.tables = {{.name = "Good", .columns = {id, label}, .rows = 5},
                                         {.name = "Bad", .columns = {id, label}, .rows = 900, .seed = 3}}},
                             files.sound);
    // Where Bad lies, as a salvage read of the sound file finds it.
    jet::Salvage salvage(files.sound);
    for (const jet::CatalogEntry& entry : salvage.tables()) {
        if (entry.name != "Bad")
            continue;
        files.badDefinition = static_cast<std::uint32_t>(entry.id);
        salvage.read(entry, [&](jet::SalvagedRecord& r) { files.badPage = files.badPage == 0 ? r.page : files.badPage; });
    }
    const std::vector<std::uint8_t> sound = bytesOf(files.sound);
    using kova::test::DamageKind;
    // A zeroed page is no data page of the table, which the normal read passes over as a page
    // that its usage map lists but that went to another use; a page that still names Bad as its
    // owner stops it.
    std::vector<std::uint8_t> garbled = sound;
    const std::size_t pageSize = kova::test::pageSizeOf(sound);
    for (std::size_t i = 12; i < pageSize; ++i)
        garbled.at(files.badPage * pageSize + i) = 0x7f;
    files.badPageGarbled = folder / "bad-page-garbled.mdb";
    write(files.badPageGarbled, garbled);
    files.catalogZeroed = folder / "catalog-zeroed.mdb";
    write(files.catalogZeroed, kova::test::damagedCopy(sound, {DamageKind::ZeroPage, 2}));
    files.badLost = folder / "bad-lost.mdb";
    write(files.badLost, kova::test::damagedCopy(sound, {DamageKind::ZeroPage, files.badDefinition}));
    return files;
}

} // namespace kova::exporting::test
