// Crafted files (tools/makers) through the object model, as the table lister and the record
// viewer use it: tables whose names differ only in case each show their own records.

#include "crafted_files.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/workspace.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kova;

// The record count and the Id of each record of `table`, as the data control opens it.
std::vector<std::int32_t> idsOf(dao::DataControl& data, const std::string& table)
{
    data.recordSource = table;
    data.refresh();
    dao::Recordset& records = data.recordset();
    std::vector<std::int32_t> ids;
    for (; !records.eof(); records.move(1))
        ids.push_back(std::get<std::int32_t>(records.field(0).value));
    EXPECT_EQ(records.recordCount(), static_cast<std::int64_t>(ids.size()));
    return ids;
}

TEST(CraftedFiles, TablesWhoseNamesDifferOnlyInCaseEachShowTheirOwnRecords)
{
    kova::test::ScratchFolder dir;
    const fs::path file = dir / "twins.mdb";
    crafted::writeCaseTwins(file);
    auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
    dao::DataControl data;
    data.databaseName = file.string();

    EXPECT_EQ(database->tableDef("data").name(), "data");
    EXPECT_EQ(database->tableDef("DATA").name(), "DATA");
    EXPECT_EQ(idsOf(data, "data"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(idsOf(data, "DATA"), (std::vector<std::int32_t>{101, 102, 103, 104, 105}));
    // A name that matches neither exactly finds the first of them in catalog order.
    EXPECT_EQ(database->tableDef("Data").name(), "data");
    EXPECT_THROW(database->tableDef("dat"), dao::DaoError);
}

} // namespace
