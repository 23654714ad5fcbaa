/*
 * Runs the parts of one job at once on the caller and a few waiting threads. run() publishes the
 * job under mutex_ and advances round_; serve(), the loop of a helper, notices the new round, runs
 * its part unlocked and counts running_ down, and run() returns after that reaches zero. The
 * members hold the state of a single run, so calls of run() on one object must not overlap.
 */
#include "platform/jet/workers.h"

#include <algorithm>
#include <system_error>

namespace kova::jet {

Workers::~Workers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The lock is given up before the joins, because a helper needs mutex_ to wake and see
    // stopping_.
    for (std::thread& helper : helpers_)
        helper.join();
}

std::size_t Workers::parallelism()
{
    // Asked once: the system reads a file to answer.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, kMaxParts);
}

void Workers::run(std::size_t parts, const std::function<void(std::size_t)>& job)
{
    parts = std::min(parts, kMaxParts);
    if (parts == 0)
        return;
    const auto runPart = [&](std::size_t part) {
        try {
            job(part);
        } catch (...) {
            errors_[part] = std::current_exception();
        }
    };
    std::size_t helping = 0;
    {
        std::lock_guard lock(mutex_);
        errors_.assign(parts, nullptr);
        try {
            while (helpers_.size() < parts - 1)
                helpers_.emplace_back(&Workers::serve, this, helpers_.size());
        } catch (const std::system_error&) {
            // Out of threads: the parts without a helper run on this thread below.
        }
        // With four parts and two helpers started, helping is 2: they take parts 1 and 2, and the
        // loop below runs part 3 here.
        helping = std::min(helpers_.size(), parts - 1);
        job_ = &job;
        helping_ = helping;
        running_ = helping;
        ++round_;
    }
    if (helping > 0)
        wake_.notify_all();
    runPart(0);
    for (std::size_t part = helping + 1; part < parts; ++part)
        runPart(part);
    {
        std::unique_lock lock(mutex_);
        // Helpers use the caller's function through job_ and write errors_ without the lock, one
        // slot per part, so run() must not clear or read these earlier.
        done_.wait(lock, [&] { return running_ == 0; });
        job_ = nullptr;
    }
    for (const std::exception_ptr& error : errors_)
        if (error)
            std::rethrow_exception(error);
}

void Workers::serve(std::size_t helper)
{
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_)
            return;
        // Recorded before the test below, so that a helper left out of this round goes back to
        // waiting instead of spinning.
        seen = round_;
        if (helper >= helping_)
            continue;
        const std::function<void(std::size_t)>& job = *job_;
        lock.unlock();
        try {
            job(helper + 1);
        } catch (...) {
            errors_[helper + 1] = std::current_exception();
        }
        lock.lock();
        if (--running_ == 0)
            done_.notify_one();
    }
}

} // namespace kova::jet
