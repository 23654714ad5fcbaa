/*
 * Runs costly work in a forked child under kernel resource limits, so that overrunning them costs
 * the child and the caller just gets false.
 */
#include "support/limits.h"

#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kova::test {

void limitCost(int cpuSeconds, std::uint64_t spareBytes)
{
    const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KOVA_ASAN
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // The first field of statm is the mapped size in pages: 1000 pages of 4096 bytes with 1048576
    // spare bytes allow 5144576 bytes.
    const auto bytes = static_cast<rlim_t>(pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + spareBytes);
    const rlimit memory{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &memory);
#else
    (void)spareBytes;
#endif
}

bool withinLimits(int cpuSeconds, std::uint64_t spareBytes, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        limitCost(cpuSeconds, spareBytes);
        bool ok = false;
        // An exception, such as bad_alloc at the memory limit, must not unwind into the child's
        // copy of the test runner; it becomes exit status 1.
        try {
            ok = work();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    // A child killed by a signal, as at the CPU limit, has not exited normally and counts as a
    // failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace kova::test
