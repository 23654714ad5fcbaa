// kova-convert on crafted files (tools/makers) whose conversion once cost the square of their
// size: tens of thousands of tables over one definition (SQLite's own work for each new table grew
// with the tables before it; the salvage found each table by comparing it with every other one),
// thousands of relationships each looked up against every table, and a saved query whose join
// holds a quarter of a million conditions (some 40 bytes of tokens a byte of its text). Each runs
// in a child process limited in CPU time and address space far above what converting in
// proportion to the file takes, and far below what the square cost took, so that a regression
// fails instead of hanging.

#include "crafted_files.h"
#include "support/built_program.h"
#include "support/limits.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kova::test::ScratchFolder;
using kova::test::withinLimits;
namespace crafted = kova::crafted;
namespace fs = std::filesystem;

// The sanitizers make the conversion some ten times slower; there the CPU limit is ten times higher.
#if defined(KOVA_ASAN)
constexpr int kSlower = 10;
#else
constexpr int kSlower = 1;
#endif

constexpr std::uint64_t kMB = 1 << 20;

// Runs kova-convert with `arguments` under the limits (the child that withinLimits() limits
// starts it, and it inherits them); true when it ended with exit status `status` there.
bool convertsWithin(int cpuSeconds, std::uint64_t spareBytes, const std::vector<std::string>& arguments, int status = 0)
{
    const char* const convert = kova::test::builtProgram("kova-convert"); // before the child forks
    return withinLimits(cpuSeconds, spareBytes, [&] {
        std::vector<char*> argv{const_cast<char*>(convert), const_cast<char*>("--quiet")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The report names every table: tens of thousands of lines nobody reads here.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t program = 0;
        const bool started = ::posix_spawn(&program, convert, &quiet, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&quiet);
        int result = 0;
        return started && ::waitpid(program, &result, 0) == program && WIFEXITED(result) && WEXITSTATUS(result) == status;
    });
}

TEST(ConversionCosts, TablesOverOneDefinitionCostTheSameEach)
{
    // 35,800 tables of one record each in 1 MB: some 2 s of CPU to convert and verify, normally
    // and by salvage. Before, each CREATE TABLE cost as much as the tables before it: some 40 s.
    const ScratchFolder folder;
    const fs::path file = folder / "tiny.mdb";
    crafted::writeCrafted(crafted::Kind::Tiny, kMB, file);
    EXPECT_TRUE(convertsWithin(10 * kSlower, 1024 * kMB, {file.string(), (folder / "normal.sqlite").string()}));
    // Each table but the first has another table's definition: the salvage reads its records
    // through the first only, and says so (exit status 4).
    EXPECT_TRUE(convertsWithin(10 * kSlower, 1024 * kMB, {"--salvage", file.string(), (folder / "salvaged.sqlite").string()}, 4));
    EXPECT_TRUE(fs::exists(folder / "normal.sqlite"));
    EXPECT_TRUE(fs::exists(folder / "salvaged.sqlite"));
}

TEST(ConversionCosts, RelationshipsFindTheirTablesByName)
{
    // 9,300 tables and 18,700 relationships between them in 2 MB: some 0.4 s. Before, each
    // relationship compared its tables' names with every table's: 20,000 relationships took 25 s.
    const ScratchFolder folder;
    const fs::path file = folder / "relations.mdb";
    crafted::writeCrafted(crafted::Kind::Relations, 2 * kMB, file);
    EXPECT_TRUE(convertsWithin(5 * kSlower, 1024 * kMB, {file.string(), (folder / "out.sqlite").string()}));
}

TEST(ConversionCosts, AJoinOfManyConditionsTakesAFewTimesItsText)
{
    // 532,000 conditions in 8 MB (9.6 MB of SQL text): some 56 MB, most of it the rows of
    // MSysQueries as the engine reads them. Before, each token of the translation took 40 bytes,
    // and the query of 4 MB already 132 MB.
    const ScratchFolder folder;
    const fs::path file = folder / "join.mdb";
    crafted::writeCrafted(crafted::Kind::JoinConditions, 8 * kMB, file);
    EXPECT_TRUE(convertsWithin(10 * kSlower, 180 * kMB, {file.string(), (folder / "out.sqlite").string()}));
}

} // namespace
