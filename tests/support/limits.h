#pragma once
// Costly work under limits, for the tests of crafted files: a cost that regressed (a square cost,
// memory per table) fails the test instead of hanging the run or exhausting the machine.

#include <cstdint>
#include <functional>

namespace kova::test {

// Runs `work` in a child process limited to `cpuSeconds` of CPU time and, outside
// AddressSanitizer builds (whose shadow memory takes terabytes of address space), to
// `spareBytes` more address space than it maps at the start; true when `work` returned true
// within them.
bool withinLimits(int cpuSeconds, std::uint64_t spareBytes, const std::function<bool()>& work);

} // namespace kova::test
