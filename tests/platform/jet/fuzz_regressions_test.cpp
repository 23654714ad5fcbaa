// Every input kept under fuzz/regressions/<target>/ (each one a finding, fixed) is read again by
// the code that its fuzz target runs, so the fix holds in every build, sanitizers or not.

#include "inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kova::fuzz {
namespace {

using Reader = void (*)(std::span<const std::uint8_t>);

TEST(FuzzRegressions, KeptInputsAreReadWithoutFault)
{
    const std::map<std::string, Reader> targets = {
        {"database", readDatabase},
        {"listing", readListing},
        {"counter", readCounter},
        {"batch_line", readBatchLine},
        {"protection", readProtection},
    };
    const std::filesystem::path regressions = std::filesystem::path(KOVA_FUZZ_DIR) / "regressions";
    for (const auto& folder : std::filesystem::directory_iterator(regressions)) {
        const auto target = targets.find(folder.path().filename().string());
        ASSERT_NE(target, targets.end()) << "no fuzz target named " << folder.path().filename();
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            SCOPED_TRACE(file.path().string());
            std::ifstream in(file.path(), std::ios::binary);
            const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_NO_THROW(target->second(input));
        }
    }
}

} // namespace
} // namespace kova::fuzz
