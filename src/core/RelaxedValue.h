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

    operator T() const noexcept { return Load(); }
    T Load() const noexcept { return m_Value.load(std::memory_order_relaxed); }
    void Store(T value) noexcept { m_Value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_Value;
};
