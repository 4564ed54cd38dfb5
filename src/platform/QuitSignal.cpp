/*
 * Turns SIGINT and SIGTERM into an atomic flag for the program to poll.
 */
#include "platform/QuitSignal.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

std::atomic<bool> g_QuitSignal{false};
// A flag built on a lock could deadlock if the signal interrupted the thread holding it.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnQuitSignal(int) { g_QuitSignal.store(true, std::memory_order_relaxed); }

}  // namespace

void InstallQuitSignalHandlers() {
    for (int signo : {SIGINT, SIGTERM}) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // Restartable system calls interrupted by the signal resume instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(signo, &action, nullptr);
    }
}

bool QuitSignalReceived() { return g_QuitSignal.load(std::memory_order_relaxed); }

void SetQuitSignalReceived(bool received) { g_QuitSignal.store(received, std::memory_order_relaxed); }

}  // namespace platform
