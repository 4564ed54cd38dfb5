#include "platform/Time.h"

#include <time.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace platform {

namespace {

class SteadyClock : public ClockSource {
public:
    uint64_t NowMicroseconds() override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
    void SleepMicroseconds(uint64_t us) override {
        if (us == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

std::atomic<ClockSource*> g_ClockSource{nullptr};

// Taken by a swap of the source and, shared, by the guarded tick read.
std::shared_mutex& ClockSwapMutex() {
    static std::shared_mutex* mutex = new std::shared_mutex;
    return *mutex;
}

}  // namespace

ClockSource& SystemClock() {
    // Never destroyed: the log thread sleeps on it until the logger's own
    // destructor joins it at exit, which may come after this one's.
    static SteadyClock* clock = new SteadyClock;
    return *clock;
}

void SetClockSource(ClockSource* source) {
    std::unique_lock<std::shared_mutex> lock(ClockSwapMutex());
    g_ClockSource.store(source, std::memory_order_release);
}

ClockSource& CurrentClock() {
    ClockSource* source = g_ClockSource.load(std::memory_order_acquire);
    return source ? *source : SystemClock();
}

uint32_t TickCount32() {
    ClockSource* source = g_ClockSource.load(std::memory_order_acquire);
    if (source) return static_cast<uint32_t>(source->NowMicroseconds() / 1000);
    // Watchdogs tick every step of every loop; the coarse clock is a few ns and a
    // millisecond tick needs no more (the Windows tick it stands for is 10-16 ms).
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint32_t TickCount32Guarded() {
    std::shared_lock<std::shared_mutex> lock(ClockSwapMutex());
    return TickCount32();
}

void SleepMs(uint32_t ms) { CurrentClock().SleepMicroseconds(static_cast<uint64_t>(ms) * 1000); }

FakeClock::FakeClock(uint64_t startUs) : m_Now(startUs), m_Owner(std::this_thread::get_id()) {}

void FakeClock::SleepMicroseconds(uint64_t us) {
    if (std::this_thread::get_id() != m_Owner) {
        SystemClock().SleepMicroseconds(us);
        return;
    }
    ++sleepCount;
    sleeps.push_back(us);
    lastSleepUs = us;
    if (onSleep) onSleep(us);
    m_Now += us;
}

}  // namespace platform
