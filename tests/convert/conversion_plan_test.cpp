// The plan's names for a crafted database of thousands of tables named alike: the names each
// dialect gives, and their cost, linear in the tables, in a child under limits so that a square
// cost fails the test instead of hanging it.

#include "convert/conversion_plan.h"
#include "crafted_files.h"
#include "platform/dao/workspace.h"
#include "support/limits.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kova;
using convert::Dialect;
using test::ScratchFolder;

std::vector<std::string> tableNames(const std::filesystem::path& file, Dialect dialect)
{
    const std::shared_ptr<dao::Database> database = dao::DBEngine::workspace(0).openDatabase(file.string());
    std::vector<std::string> names;
    for (const convert::Table& table : convert::planConversion(*database, std::nullopt, dialect).tables)
        names.push_back(table.name);
    return names;
}

// Each rename goes on from the suffix the last one of its stem took: T, t_2, T_2_2, t_2_3, ...
// as a search from the start of the suffixes for each table gives them, in both dialects.
TEST(ConversionPlan, TablesNamedAlikeAreRenamedInTurnAtALinearCost)
{
    const ScratchFolder folder;
    const std::filesystem::path small = folder / "small.mdb";
    crafted::writeCrafted(crafted::Kind::Alike, 64 * 1024, small);
    for (const Dialect dialect : {Dialect::Sqlite, Dialect::Postgres}) {
        const std::vector<std::string> names = tableNames(small, dialect);
        ASSERT_GT(names.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
                  (std::vector<std::string>{"T", "t_2", "T_2_2", "t_2_3", "T_2_4"}));
        EXPECT_EQ(names.back(), (names.size() % 2 ? "T_2_" : "t_2_") + std::to_string(names.size() - 1));
    }

    // 28,000 tables in 2 MB: a search from the start for each took some 30 s of CPU.
    const std::filesystem::path large = folder / "large.mdb";
    crafted::writeCrafted(crafted::Kind::Alike, 2 * 1024 * 1024, large);
    EXPECT_TRUE(test::withinLimits(10, 512u << 20, [&] {
        const std::vector<std::string> names = tableNames(large, Dialect::Sqlite);
        return names.size() > 28000 && names.back() == "t_2_" + std::to_string(names.size() - 1);
    }));
}

} // namespace
