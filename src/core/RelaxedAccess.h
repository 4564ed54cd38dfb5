#pragma once
#include <atomic>

// Single words that one thread writes and another reads without a lock (settings
// and rig fields the audio thread reads): the reader loads them as relaxed
// atomics, so it sees a whole value, perhaps one block old.
template <typename T>
inline T RelaxedLoad(const T& value) {
    return std::atomic_ref<T>(const_cast<T&>(value)).load(std::memory_order_relaxed);
}

template <typename T>
inline void RelaxedStore(T& target, T value) {
    std::atomic_ref<T>(target).store(value, std::memory_order_relaxed);
}
