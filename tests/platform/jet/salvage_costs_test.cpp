// The salvage read of crafted files whose structures are shared many times over
// (tools/makers): each costs a salvage what it costs the normal read, in proportion to what it
// holds.

#include "jet_test_support.h"

#include "crafted_files.h"
#include "platform/jet/salvage.h"

#include <gtest/gtest.h>

namespace kova::jet::test {
namespace {

// The sanitizers make reading some ten times slower; there the CPU limit is ten times higher.
#if defined(KOVA_ASAN)
constexpr int kSlower = 10;
#else
constexpr int kSlower = 1;
#endif

// The crafted files whose structures are shared many times over (tools/makers) cost a salvage
// read what they cost the normal read, in proportion to what they hold (records that all share
// one memo, the costliest, under 1 s of CPU a MB): every table of each is read in a child
// process whose CPU time and memory are limited above that.
TEST(SalvageOfCraftedFiles, CostWhatTheyHold)
{
    constexpr std::uint64_t kMB = 1 << 20;
    for (const char* kind : {"names", "definitions", "memo", "calculated", "tiny", "sparse", "complex", "shared-complex"}) {
        SCOPED_TRACE(kind);
        ScratchFile file({});
        const crafted::Kind k = crafted::kindNamed(kind);
        crafted::writeCrafted(k, k == crafted::Kind::Sparse ? std::uint64_t{64} << 30 : 4 * kMB, file.path());
        EXPECT_TRUE(withinLimits(8 * kSlower, 256 * kMB, [&] {
            Salvage salvage(file.path());
            std::uint64_t read = 0;
            for (const CatalogEntry& entry : salvage.tables())
                read += salvage.read(entry, [](SalvagedRecord&) {}).read;
            salvage.orphans();
            // The broken definitions hold no table that reads.
            return read > 0 || k == crafted::Kind::BrokenDefinitions;
        }));
    }
}

} // namespace
} // namespace kova::jet::test
