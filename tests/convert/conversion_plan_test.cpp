// Names in the target: the free ones of a name space, and the plan's for a crafted database of
// thousands of tables named alike; the names given, and their cost, linear in the names, in a
// child under limits so that a square cost fails the test instead of hanging it.

#include "convert/conversion_plan.h"
#include "convert/free_names.h"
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

// The names claimed in turn, in a name space that folds case and in one that cuts names to
// PostgreSQL's 63 bytes, where names that differ only past the cut share their stem.
TEST(FreeNames, EachClaimGivesTheFirstFreeNameOfItsStem)
{
    const std::string longA = std::string(63, 'a') + "x"; // 64 bytes
    const std::string longB = std::string(63, 'a') + "y";
    struct Case {
        std::size_t limit;
        bool foldCase;
        std::vector<std::string> wanted;
        std::vector<std::string> given;
    };
    for (const Case& c : std::vector<Case>{
             {0, true, {"T", "t", "T_2", "T", "t_2", "T_2_2"}, {"T", "t_2", "T_2_2", "T_3", "t_2_3", "T_2_2_2"}},
             {0, false, {"T", "t", "T", "T"}, {"T", "t", "T_2", "T_3"}},
             {convert::kPostgresNameBytes, false, {longA, longB, longA, longB},
              {std::string(63, 'a'), std::string(61, 'a') + "_2", std::string(61, 'a') + "_3", std::string(61, 'a') + "_4"}},
         }) {
        convert::FreeNames names(c.limit, c.foldCase);
        std::vector<std::string> given;
        for (const std::string& wanted : c.wanted)
            given.push_back(names.claim(wanted));
        EXPECT_EQ(given, c.given);
    }

    // 100,000 long names that differ only past the cut: a search from the first suffix for each
    // took some 5 * 10^9 tries.
    EXPECT_TRUE(test::withinLimits(10, 512u << 20, [&] {
        convert::FreeNames names(convert::kPostgresNameBytes, false);
        std::string last;
        for (int i = 0; i < 100000; ++i)
            last = names.claim(std::string(70, 'n') + std::to_string(i));
        return last == std::string(56, 'n') + "_100000";
    }));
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
