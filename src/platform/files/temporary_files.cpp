#include "platform/files/temporary_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kova::files {
namespace {

// A slot is free, being filled, or holds a file to remove. The handler reads only slots that
// hold a file, through a lock-free atomic, so it never sees half a name.
enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

Slot slots[kMaxTemporaryFiles];
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};

// Async-signal-safe: atomics, unlinkat, sigaction, getpid and raise only.
void removeAndEnd(int signal, siginfo_t* info, void*)
{
    // The kernel's own SIGXFSZ comes as if the program had sent it itself.
    if (signal == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == ::getpid())
        return;
    for (Slot& slot : slots)
        if (slot.state.load() == kHeld)
            ::unlinkat(slot.folder, slot.name, 0);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal); // delivered when the handler returns, with the default action
}

void installOnce()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : kSignals) {
            struct sigaction previous {};
            if (::sigaction(signal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0
                || previous.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_sigaction = removeAndEnd;
            action.sa_flags = SA_SIGINFO;
            sigfillset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

} // namespace

int registerTemporaryFile(int folder, std::string_view name)
{
    if (name.size() > NAME_MAX || name.find('\0') != std::string_view::npos)
        return -1;
    installOnce();
    for (int i = 0; i < kMaxTemporaryFiles; ++i) {
        int expected = kFree;
        if (!slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        slots[i].folder = folder;
        std::memcpy(slots[i].name, name.data(), name.size());
        slots[i].name[name.size()] = '\0';
        slots[i].state.store(kHeld);
        return i;
    }
    return -1;
}

void forgetTemporaryFile(int slot)
{
    if (slot >= 0 && slot < kMaxTemporaryFiles)
        slots[slot].state.store(kFree);
}

} // namespace kova::files
