#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// A watched loop's record: its step labels (what crash and stuck reports print),
// how often it ran and when it last ticked. Written without locks by its own
// thread, read by the log thread and the crash handlers; every field is a relaxed
// atomic, a plain store on x86.
struct LoopWatchdog {
    static constexpr int kMaxStates = 256;

    std::atomic<int> depth{0};
    std::atomic<const char*> states[kMaxStates];
    const char* name;
    std::atomic<bool> exited{false};
    std::atomic<int64_t> loopCount{0};
    std::atomic<uint32_t> lastTick{0};
    std::atomic<uint32_t> timeoutMs{3000};

    explicit LoopWatchdog(const char* watchdogName);
    ~LoopWatchdog();
    LoopWatchdog(const LoopWatchdog&) = delete;
    LoopWatchdog& operator=(const LoopWatchdog&) = delete;

    void Tick();
    void Reset();
    // The loop is alive though it waits on another one: the tick time is
    // refreshed and its step labels stay.
    void Hear();

    // The label of the current step (the entry at the current depth).
    void SetState(const char* label) {
        states[depth.load(std::memory_order_relaxed)].store(label, std::memory_order_relaxed);
    }
    void MarkExited() { exited.store(true, std::memory_order_relaxed); }
};

// Pushes a nested label for the lifetime of the guard.
class StateStack {
public:
    StateStack(LoopWatchdog& watchdog, const char* label) : m_Watchdog(watchdog) {
        int d = m_Watchdog.depth.load(std::memory_order_relaxed) + 1;
        m_Watchdog.states[d].store(label, std::memory_order_relaxed);
        m_Watchdog.depth.store(d, std::memory_order_relaxed);
    }
    ~StateStack() { Pop(); }
    void Pop() {
        if (m_Popped) return;
        m_Popped = true;
        m_Watchdog.depth.store(m_Watchdog.depth.load(std::memory_order_relaxed) - 1,
                               std::memory_order_relaxed);
    }
    StateStack(const StateStack&) = delete;
    StateStack& operator=(const StateStack&) = delete;

private:
    LoopWatchdog& m_Watchdog;
    bool m_Popped = false;
};

// Every constructed watchdog, in construction order. A watchdog joins and leaves
// it under g_LoopWatchdogsMutex, and the log thread's stuck check reads it under
// the same lock (a test's own watchdog may end while the log thread reads it).
extern std::vector<LoopWatchdog*> g_LoopWatchdogs;
extern std::mutex g_LoopWatchdogsMutex;

extern LoopWatchdog g_MainThreadWatchdog;
extern LoopWatchdog g_AudioThreadWatchdog;
extern LoopWatchdog g_RenderThreadWatchdog;

// The stuck-loop report for one watchdog at tick `now`, or "" when it is fine
// (exited, not yet ticked since its construction or reset, silent for no longer
// than its timeout, or ticked after `now`; 32-bit deltas that survive the tick
// wrap).
std::string StuckLoopReport(const LoopWatchdog& watchdog, uint32_t now);

// "file line function" label of the place it is written.
#define KORVANE_STR2(x) #x
#define KORVANE_STR(x) KORVANE_STR2(x)
#define WATCHDOG_HERE __FILE__ " " KORVANE_STR(__LINE__)
