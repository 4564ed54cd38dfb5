#pragma once
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

// A shared pointer one thread replaces while others load it: a reader keeps
// the old object alive until it lets go. The pointer sits under a one-flag
// spin lock held only for a reference-count step. std::atomic<std::shared_ptr>
// would do, but libstdc++'s load lets go of its internal lock relaxed, so a
// reader's use of the old pointer is not ordered before the next store; the
// thread sanitizer reports that, and it is inlined into our code where no
// suppression can name it.
template <typename T>
class AtomicSharedPointer {
public:
    AtomicSharedPointer() = default;
    AtomicSharedPointer(const AtomicSharedPointer&) = delete;
    AtomicSharedPointer& operator=(const AtomicSharedPointer&) = delete;

    std::shared_ptr<T> load() const {
        Guard guard(m_Busy);
        return m_Pointer;
    }
    // The old object is released outside the lock: its last owner may free it.
    void store(std::shared_ptr<T> pointer) { exchange(std::move(pointer)); }
    std::shared_ptr<T> exchange(std::shared_ptr<T> pointer) {
        {
            Guard guard(m_Busy);
            m_Pointer.swap(pointer);
        }
        return pointer;
    }

private:
    class Guard {
    public:
        explicit Guard(std::atomic_flag& flag) : m_Flag(flag) {
            while (m_Flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        }
        ~Guard() { m_Flag.clear(std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic_flag& m_Flag;
    };

    mutable std::atomic_flag m_Busy;
    std::shared_ptr<T> m_Pointer;
};
