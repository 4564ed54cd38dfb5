#include "core/LoopWatchdog.h"

#include <algorithm>
#include <sstream>

#include "platform/Time.h"

// Constant-initialised, so it is usable before any watchdog below is built.
std::vector<LoopWatchdog*> g_LoopWatchdogs;
constinit std::mutex g_LoopWatchdogsMutex;

// Construction order is the report order: main, audio, render.
LoopWatchdog g_MainThreadWatchdog("main thread");
LoopWatchdog g_AudioThreadWatchdog("audio thread");
LoopWatchdog g_RenderThreadWatchdog("render thread");

LoopWatchdog::LoopWatchdog(const char* watchdogName) : name(watchdogName) {
    for (auto& s : states) s.store(nullptr, std::memory_order_relaxed);
    lastTick.store(platform::TickCount32(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(g_LoopWatchdogsMutex);
    g_LoopWatchdogs.push_back(this);
}

LoopWatchdog::~LoopWatchdog() {
    std::lock_guard<std::mutex> lock(g_LoopWatchdogsMutex);
    g_LoopWatchdogs.erase(std::remove(g_LoopWatchdogs.begin(), g_LoopWatchdogs.end(), this),
                          g_LoopWatchdogs.end());
}

void LoopWatchdog::Tick() {
    loopCount.store(loopCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    depth.store(0, std::memory_order_relaxed);
    states[0].store(nullptr, std::memory_order_relaxed);
    lastTick.store(platform::TickCount32(), std::memory_order_relaxed);
}

void LoopWatchdog::Hear() { lastTick.store(platform::TickCount32(), std::memory_order_relaxed); }

void LoopWatchdog::Reset() {
    exited.store(false, std::memory_order_relaxed);
    loopCount.store(0, std::memory_order_relaxed);
    depth.store(0, std::memory_order_relaxed);
    states[0].store(nullptr, std::memory_order_relaxed);
    lastTick.store(platform::TickCount32(), std::memory_order_relaxed);
}

std::string StuckLoopReport(const LoopWatchdog& watchdog, uint32_t now) {
    if (watchdog.exited.load(std::memory_order_relaxed)) return {};
    // A loop that has not ticked yet has not begun: a long start-up (the "sleep"
    // word, a slow disk) is not a stuck loop. Its first tick starts the watch.
    if (watchdog.loopCount.load(std::memory_order_relaxed) == 0) return {};
    uint32_t delta = now - watchdog.lastTick.load(std::memory_order_relaxed);
    // The loop may tick between the caller's reading of `now` and ours: a tick
    // "after now" is a fresh one, not one 49 days old.
    if (static_cast<int32_t>(delta) < 0) return {};
    if (delta <= watchdog.timeoutMs.load(std::memory_order_relaxed)) return {};
    std::ostringstream out;
    out << "Loop seems stuck: " << watchdog.name << " " << "exited: "
        << static_cast<int>(watchdog.exited.load(std::memory_order_relaxed)) << " "
        << "loop count: " << watchdog.loopCount.load(std::memory_order_relaxed) << " "
        << "ticks delta: " << delta << "\n";
    int depth = watchdog.depth.load(std::memory_order_relaxed);
    depth = std::clamp(depth, 0, LoopWatchdog::kMaxStates - 1);
    for (int i = depth; i >= 0; --i) {
        const char* label = watchdog.states[i].load(std::memory_order_relaxed);
        out << "\tstate: " << i << ": " << (label ? label : "null state") << "\n";
    }
    return out.str();
}
