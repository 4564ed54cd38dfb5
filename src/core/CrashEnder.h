#pragma once
#include <semaphore.h>

#include <atomic>
#include <thread>

// Ends the process a while after a main-thread fault, whether or not the crash
// report finishes. Its thread is started before the guarded run, so that after
// a fault nothing needs creating: a fault inside malloc or a loader call leaves
// a lock held that the report's allocations then wait on for ever.
class CrashEnder {
public:
    // `delayMs` after the wake-up, EndAfterCrash runs on the ender's thread.
    explicit CrashEnder(int delayMs);
    // Without a wake-up the thread just ends.
    ~CrashEnder();
    CrashEnder(const CrashEnder&) = delete;
    CrashEnder& operator=(const CrashEnder&) = delete;

    // Async-signal-safe and allocation-free: the first thing done after a fault.
    void Wake();

private:
    void Run();

    sem_t m_Wake;
    std::atomic<bool> m_Stop{false};
    const int m_DelayMs;
    std::thread m_Thread;
};
