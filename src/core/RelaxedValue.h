#pragma once
#include <atomic>

// A field of a record that is copied whole (a song note) which one thread
// writes while another reads it or copies the record: every read, write and
// copy is a relaxed atomic access, so the reader sees a whole value, perhaps
// not the newest.
template <typename T>
class RelaxedValue {
public:
    RelaxedValue(T value = T{}) noexcept : m_Value(value) {}
    RelaxedValue(const RelaxedValue& other) noexcept : m_Value(other.Load()) {}
    RelaxedValue& operator=(const RelaxedValue& other) noexcept {
        Store(other.Load());
        return *this;
    }
    RelaxedValue& operator=(T value) noexcept {
        Store(value);
        return *this;
    }

    // Counters (a rig's note tallies) that the render thread reads while the
    // main thread counts: each step is one relaxed atomic add.
    RelaxedValue& operator+=(T delta) noexcept {
        m_Value.fetch_add(delta, std::memory_order_relaxed);
        return *this;
    }
    RelaxedValue& operator-=(T delta) noexcept {
        m_Value.fetch_sub(delta, std::memory_order_relaxed);
        return *this;
    }
    RelaxedValue& operator++() noexcept { return *this += T{1}; }
    RelaxedValue& operator--() noexcept { return *this -= T{1}; }

    operator T() const noexcept { return Load(); }
    T Load() const noexcept { return m_Value.load(std::memory_order_relaxed); }
    void Store(T value) noexcept { m_Value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_Value;
};
