#include "platform/LocaleLock.h"

namespace platform {

namespace {

std::mutex& LocaleMutex() {
    // Never destroyed: a thread may start an engine or open a display during exit.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

LocaleLock::LocaleLock() : m_Lock(LocaleMutex()) {}

}  // namespace platform
