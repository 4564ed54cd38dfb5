#pragma once
#include <mutex>

// Holds a guarded object's mutex for as long as it lives and hands out the
// object meanwhile; the mutex is released when the holder ends, also when an
// exception passes. Lists shared with the render thread are reached this way.
template <typename T, typename Mutex = std::recursive_mutex>
class ProtectedObjectAccess {
public:
    ProtectedObjectAccess(Mutex& mutex, T& object) : m_Lock(mutex), m_Object(&object) {}
    ProtectedObjectAccess(const ProtectedObjectAccess&) = delete;
    ProtectedObjectAccess& operator=(const ProtectedObjectAccess&) = delete;

    T& operator*() const { return *m_Object; }
    T* operator->() const { return m_Object; }
    T& Get() const { return *m_Object; }

private:
    std::lock_guard<Mutex> m_Lock;
    T* m_Object;
};
