#pragma once
#include <cstdint>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace platform {

// Monotonic time source behind every tick, clock read and sleep of the game.
// Tests install a fake one so timing code can be driven step by step.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint64_t NowMicroseconds() = 0;  // monotonic, arbitrary origin
    virtual void SleepMicroseconds(uint64_t us) = 0;
};

// Real clock: steady_clock and the OS sleep.
ClockSource& SystemClock();

// Replaces the process-wide source; nullptr restores the system clock.
void SetClockSource(ClockSource* source);
ClockSource& CurrentClock();

// Wrapping 32-bit millisecond tick; compare only with unsigned 32-bit differences.
uint32_t TickCount32();

// The same tick for a thread that runs beside the clock's owner for the whole
// process (the log thread): the read holds off a swap of the source, so the owner
// may free its old clock as soon as the swap returns.
uint32_t TickCount32Guarded();

// Sleeps; 0 only yields the thread.
void SleepMs(uint32_t ms);

// A clock that only moves when told to. Sleeps of the thread that made it advance
// it and are recorded; other threads (the log thread, say) really sleep, so they
// neither spin nor move the test's time.
class FakeClock : public ClockSource {
public:
    explicit FakeClock(uint64_t startUs = 0);
    uint64_t NowMicroseconds() override { return m_Now.load(); }
    void SleepMicroseconds(uint64_t us) override;
    void AdvanceMs(uint64_t ms) { m_Now += ms * 1000; }
    void AdvanceUs(uint64_t us) { m_Now += us; }
    void SetNowUs(uint64_t us) { m_Now = us; }

    std::function<void(uint64_t)> onSleep;  // called with the requested microseconds
    uint64_t sleepCount = 0;
    uint64_t lastSleepUs = 0;
    std::vector<uint64_t> sleeps;  // every recorded sleep, in microseconds

private:
    std::atomic<uint64_t> m_Now;
    std::thread::id m_Owner;
};

// Installs a fake clock for the lifetime of the guard.
class ScopedClockSource {
public:
    explicit ScopedClockSource(ClockSource* source) { SetClockSource(source); }
    ~ScopedClockSource() { SetClockSource(nullptr); }
    ScopedClockSource(const ScopedClockSource&) = delete;
    ScopedClockSource& operator=(const ScopedClockSource&) = delete;
};

}  // namespace platform
