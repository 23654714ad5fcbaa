// Parts run at once on helper threads: every part runs once per run, the helpers serve run
// after run, and the error raised is the first part's in order, whichever part failed first.

#include "platform/jet/workers.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace kova::jet {
namespace {

TEST(Workers, EveryPartRunsOnceInEveryRun)
{
    Workers workers;
    for (int round = 0; round < 2000; ++round) {
        const std::size_t parts = 1 + round % Workers::kMaxParts;
        std::array<std::atomic<int>, Workers::kMaxParts> runs{};
        workers.run(parts, [&](std::size_t part) { ++runs[part]; });
        for (std::size_t part = 0; part < Workers::kMaxParts; ++part)
            ASSERT_EQ(runs[part].load(), part < parts ? 1 : 0) << "round " << round << ", part " << part;
    }
}

TEST(Workers, PartsRunOnOtherThreadsAtOnce)
{
    Workers workers;
    // Each part waits until all have started: this ends only when the parts run at once.
    std::atomic<std::size_t> started{0};
    std::array<std::thread::id, 3> threads{};
    workers.run(3, [&](std::size_t part) {
        threads[part] = std::this_thread::get_id();
        ++started;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (started.load() < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    EXPECT_EQ(started.load(), 3u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], threads[0]);
    EXPECT_NE(threads[2], threads[0]);
    EXPECT_NE(threads[2], threads[1]);
}

TEST(Workers, TheFirstFailedPartInOrderIsRaised)
{
    struct Case {
        std::size_t parts;
        std::array<bool, 4> fails;
        std::string raised; // "" when none
    };
    const Case cases[] = {
        {4, {false, false, false, false}, ""},
        {4, {false, false, false, true}, "part 3"},
        {4, {false, true, false, true}, "part 1"},
        {4, {true, true, true, true}, "part 0"},
        {2, {false, true, false, false}, "part 1"},
        {1, {true, false, false, false}, "part 0"},
    };
    Workers workers;
    for (const Case& c : cases) {
        std::string raised;
        std::atomic<std::size_t> ended{0};
        try {
            workers.run(c.parts, [&](std::size_t part) {
                // The parts end from the last to the first, so that the order raised is not the
                // order of failing: each waits until every later part has ended (for a while at
                // most, should a part whose helper could not start run after it on its thread).
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (ended.load() < c.parts - 1 - part && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                ++ended;
                if (c.fails[part])
                    throw std::runtime_error("part " + std::to_string(part));
            });
        } catch (const std::runtime_error& e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, c.raised) << c.parts << " parts";
    }
    // The helpers serve on after a failed run.
    std::atomic<int> runs{0};
    workers.run(4, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 4);
}

} // namespace
} // namespace kova::jet
