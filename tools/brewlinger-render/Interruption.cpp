#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace brewlinger::cli
{
namespace
{
constexpr int watchedSignals[] = { SIGINT, SIGHUP, SIGTERM };

std::atomic<int> received { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free state");

void noteSignal (int signal)
{
    received.store (signal);
}
} // namespace

void watchForInterruption()
{
    struct sigaction action {};
    action.sa_handler = noteSignal;
    action.sa_flags = SA_RESETHAND; // the second signal takes its default course
    sigemptyset (&action.sa_mask);
    for (const int signal : watchedSignals)
    {
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction (signal, &action, nullptr);
    }
}

int interruptingSignal() noexcept
{
    return received.load (std::memory_order_relaxed);
}

void endWithSignal (int signal)
{
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    std::_Exit (128 + signal); // only if the signal is blocked
}

} // namespace brewlinger::cli
