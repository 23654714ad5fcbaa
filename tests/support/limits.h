#pragma once
// Costly work under limits, for the tests of crafted files: a cost that regressed (a square cost,
// memory per table) fails the test instead of hanging the run or exhausting the machine.

#include <cstdint>
#include <functional>

// KOVA_ASAN: defined in a build with AddressSanitizer, whose shadow memory takes terabytes of
// address space, so that no test limits address space there.
#if defined(__SANITIZE_ADDRESS__)
#define KOVA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOVA_ASAN 1
#endif
#endif

namespace kova::test {

// Runs `work` in a child process limited to `cpuSeconds` of CPU time and, outside
// AddressSanitizer builds (whose shadow memory takes terabytes of address space), to
// `spareBytes` more address space than it maps at the start; true when `work` returned true
// within them.
bool withinLimits(int cpuSeconds, std::uint64_t spareBytes, const std::function<bool()>& work);

// Limits this process to `cpuSeconds` of CPU time and, outside AddressSanitizer builds, to
// `spareBytes` more address space than it maps now: for a child that runs costly work.
void limitCost(int cpuSeconds, std::uint64_t spareBytes);

// Spare address space for work limited in CPU time alone.
inline constexpr std::uint64_t kAnyMemory = std::uint64_t{1} << 62;

} // namespace kova::test
