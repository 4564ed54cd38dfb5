#pragma once
#include <mutex>

namespace platform {

// glibc keeps one locale for the whole process. espeak-ng sets it while its engine
// starts (on the narrator thread) and libX11 reads it while a display opens (on the
// main thread), neither under a lock of its own: both hold this for the call.
class LocaleLock {
public:
    LocaleLock();
    LocaleLock(const LocaleLock&) = delete;
    LocaleLock& operator=(const LocaleLock&) = delete;

private:
    std::lock_guard<std::mutex> m_Lock;
};

}  // namespace platform
