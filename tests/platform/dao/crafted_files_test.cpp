// Crafted files (tools/makers) through the object model, as the table lister and the record
// viewer use it: files whose catalog entries, definitions or long values are shared thousands of
// times, listed and read whole in a child process whose CPU time is limited far above what linear
// work takes.

#include "crafted_files.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/data_control.h"
#include "platform/dao/workspace.h"
#include "support/limits.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The sanitizers make reading some ten times slower: there the files are a quarter of the size,
// which still sets linear work (a few seconds) far apart from the old quadratic costs.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kCraftedBytes = 1 << 20;
#else
constexpr std::uint64_t kCraftedBytes = 4 << 20;
#endif

namespace fs = std::filesystem;
using namespace kova;

// Runs `work` in a child process with at most `seconds` of CPU time; true when it returned true
// in that time.
bool withinCpuTime(int seconds, const std::function<bool()>& work)
{
    return kova::test::withinLimits(seconds, kova::test::kAnyMemory, work);
}

// Lists the tables as the table lister does, reads every record of each, and checks the counts.
struct Reading {
    int tables = 0;           // user tables listed
    std::int64_t counted = 0; // records counted over all user tables
    std::int64_t read = 0;    // records whose every field was read
    int refused = 0;          // tables whose records could not be opened
    int failed = 0;           // records whose fields could not be read
};

Reading readAll(const fs::path& file)
{
    Reading r;
    auto database = dao::DBEngine::workspace(0).openDatabase(file.string());
    dao::DataControl data;
    data.databaseName = file.string();
    for (int i = 0; i < database->tableDefCount(); ++i) {
        dao::TableDef& table = database->tableDef(i);
        if (table.attributes() & dao::kSystemObject)
            continue;
        ++r.tables;
        try {
            data.recordSource = table.name();
            data.refresh();
        } catch (const dao::DaoError&) {
            ++r.refused;
            continue;
        }
        dao::Recordset& records = data.recordset();
        r.counted += records.recordCount();
        for (; !records.eof(); records.move(1)) {
            try {
                for (int f = 0; f < records.fieldCount(); ++f)
                    records.field(f);
                ++r.read;
            } catch (const dao::DaoError&) {
                ++r.failed;
            }
        }
    }
    return r;
}

TEST(CraftedFiles, SharedStructuresAreListedAndReadInLinearTime)
{
    // Each takes some 1.5 s of CPU at 4 MB; quadratic costs would show: before, listing the names
    // file took 27 s, reading the memo file many minutes (at 1 MB: 2.7 s, 1.6 s and over 100 s).
    const struct {
        crafted::Kind kind;
        std::uint64_t bytes;
        std::function<bool(const Reading&)> expected;
    } cases[] = {
        {crafted::Kind::Names, kCraftedBytes,
         [](const Reading& r) {
             return r.tables > static_cast<int>(kCraftedBytes / 100) && r.refused == 0 && r.failed == 0 && r.read == r.counted
                 && r.counted == 3 * std::int64_t{r.tables};
         }},
        {crafted::Kind::BrokenDefinitions, kCraftedBytes,
         [](const Reading& r) { return r.tables > static_cast<int>(kCraftedBytes / 100) && r.refused == r.tables; }},
        {crafted::Kind::SharedMemo, kCraftedBytes,
         [](const Reading& r) { return r.tables == 1 && r.read > 0 && r.failed > 0 && r.read + r.failed == r.counted; }},
    };
    kova::test::ScratchFolder dir;
    for (const auto& c : cases) {
        const fs::path file = dir / "crafted.mdb";
        crafted::writeCrafted(c.kind, c.bytes, file);
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_TRUE(withinCpuTime(15, [&] { return c.expected(readAll(file)); }));
    }
}

} // namespace
