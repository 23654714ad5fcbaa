// The data control reads the database that is already open, and opens the file again only when
// it changed on disk.

#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/record_count.h"
#include "platform/dao/workspace.h"
#include "platform/jet/office_crypto.h"
#include "generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace kova;

class DataControlFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kova-data-control-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A database with one table "t" of `rows` records, written at `file`.
    static void write(const fs::path& file, std::uint64_t rows)
    {
        generator::TableDescription table{.name = "t", .columns = {{"Id", generator::ColumnKind::Long}}, .rows = rows};
        generator::writeDatabase({.tables = {table}}, file);
    }

    fs::path folder_;
};

TEST_F(DataControlFile, ReadsTheBoundDatabaseUntilTheFileIsReplaced)
{
    const fs::path file = folder_ / "db.mdb";
    write(file, 2);
    dao::DataControl data;
    data.bind(dao::DBEngine::workspace(0).openDatabase(file.string()), file.string());
    data.recordSource = "t";
    data.refresh();
    EXPECT_EQ(dao::countRecords(data.recordset()), 2);

    // Another file with other records takes the name (written beside it, then renamed over it,
    // as programs save): the next refresh reads the new file.
    write(folder_ / "new.mdb", 5);
    fs::rename(folder_ / "new.mdb", file);
    data.refresh();
    EXPECT_EQ(dao::countRecords(data.recordset()), 5);

    // A file that is gone is an error, not the records of the file that was there.
    fs::remove(file);
    EXPECT_THROW(data.refresh(), dao::DaoError);
}

TEST(DataControl, AProtectedDatabaseListedAndShownIsOpenedOnce)
{
    const fs::path file = fs::path(KOVA_FIXTURES) / "real" / "protected" / "mdbreader-password-V2010_with-password.accdb";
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
