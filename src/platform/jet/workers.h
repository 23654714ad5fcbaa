#pragma once
// Helper threads for work split into parts that run at once, one part per core: a long walk over
// a file's pages (PageWalk) spends most of its time in the system copying pages, which runs on
// as many cores as there are threads asking. The helpers are started on first use, wait between
// runs, and are stopped when the Workers are destroyed; a part whose helper cannot be started
// runs on the calling thread.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kova::jet {

class Workers {
public:
    Workers() = default;
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // How many parts are worth running at once: the machine's cores, at most kMaxParts.
    static std::size_t parallelism();
    static constexpr std::size_t kMaxParts = 4;

    // Calls job(0) .. job(parts - 1), part 0 on the calling thread and the others on helpers, and
    // returns when all have ended. Then raises the exception of the first part, in part order,
    // that raised one. `parts` is at most kMaxParts.
    void run(std::size_t parts, const std::function<void(std::size_t)>& job);

private:
    void serve(std::size_t helper);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> helpers_; // helper k runs part k + 1
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t helping_ = 0;  // helpers that take part in the current run
    std::size_t running_ = 0;  // of those, the ones not yet done
    std::uint64_t round_ = 0;  // counts the runs, so that a helper takes each run once
    bool stopping_ = false;
    std::vector<std::exception_ptr> errors_; // per part, of the current run
};

} // namespace kova::jet
