// The data control reads the database that is already open, and opens the file again only when
// it changed on disk.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/record_count.h"
#include "platform/dao/workspace.h"
#include "platform/jet/office_crypto.h"
#include "generator.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kova;

// A database with one table "t" of `rows` records, written at `file`.
void writeDatabase(const fs::path& file, std::uint64_t rows)
{
    generator::TableDescription table{.name = "t", .columns = {{"Id", generator::ColumnKind::Long}}, .rows = rows};
    generator::writeDatabase({.tables = {table}}, file);
}

TEST(DataControlFile, ReadsTheBoundDatabaseUntilTheFileIsReplaced)
{
    const test::ScratchFolder folder;
    const fs::path file = folder / "db.mdb";
    writeDatabase(file, 2);
    dao::DataControl data;
    data.bind(dao::DBEngine::workspace(0).openDatabase(file.string()), file.string());
    data.recordSource = "t";
    data.refresh();
    EXPECT_EQ(dao::countRecords(data.recordset()), 2);

    // Another file with other records takes the name (written beside it, then renamed over it,
    // as programs save): the next refresh reads the new file.
    writeDatabase(folder / "new.mdb", 5);
    fs::rename(folder / "new.mdb", file);
    data.refresh();
    EXPECT_EQ(dao::countRecords(data.recordset()), 5);

    // A file that is gone is an error, not the records of the file that was there.
    fs::remove(file);
    EXPECT_THROW(data.refresh(), dao::DaoError);
}

TEST(DataControl, AProtectedDatabaseListedAndShownIsOpenedOnce)
{
    // A copy of its own, so that the password kept for it in this run is kept for no other test.
    const test::ScratchFolder folder;
    const fs::path file = folder / "protected.accdb";
    fs::copy_file(fs::path(KOVA_FIXTURES) / "real" / "protected" / "mdbreader-password-V2010_with-password.accdb", file);
    const std::uint64_t before = jet::agileSpins();
    auto database = dao::DBEngine::workspace(0).openDatabase(file.string(), "password");
    dao::DataControl data;
    data.bind(database, file.string());
    for (int i = 0; i < database->tableDefCount(); ++i) {
        data.recordSource = database->tableDef(i).name();
        data.refresh();
        dao::countRecords(data.recordset());
    }
    EXPECT_EQ(jet::agileSpins() - before, 1u);
}

} // namespace
