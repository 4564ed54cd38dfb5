#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>

#include "core/Transform.h"

// A placement handed from the thread that places it to the renderer, which copies
// it while the next placement may already replace it: a reader keeps the old
// placement alive until it lets go. Copies share the placement; a move hands it
// over.
//
// The pointer sits under a one-flag spin lock held only for a reference-count
// step. std::atomic<std::shared_ptr> would do, but libstdc++'s load lets go of
// its internal lock relaxed, so a reader's use of the old pointer is not ordered
// before the next store; the thread sanitizer reports that, and it is inlined
// into our code where no suppression can name it.
class SharedTransform {
public:
    SharedTransform() = default;
    SharedTransform(std::shared_ptr<Transform> transform) : m_Pointer(std::move(transform)) {}
    SharedTransform(const SharedTransform& other) : m_Pointer(other.load()) {}
    SharedTransform(SharedTransform&& other) noexcept : m_Pointer(other.exchange(nullptr)) {}
    SharedTransform& operator=(const SharedTransform& other) {
        if (this != &other) store(other.load());
        return *this;
    }
    SharedTransform& operator=(SharedTransform&& other) noexcept {
        if (this != &other) store(other.exchange(nullptr));
        return *this;
    }
    SharedTransform& operator=(std::shared_ptr<Transform> transform) {
        store(std::move(transform));
        return *this;
    }

    std::shared_ptr<Transform> load() const {
        Guard guard(m_Busy);
        return m_Pointer;
    }
    // The old placement is released outside the lock: its last owner may free it.
    void store(std::shared_ptr<Transform> transform) { exchange(std::move(transform)); }
    std::shared_ptr<Transform> exchange(std::shared_ptr<Transform> transform) {
        {
            Guard guard(m_Busy);
            m_Pointer.swap(transform);
        }
        return transform;
    }
    explicit operator bool() const { return load() != nullptr; }

    friend bool operator==(const SharedTransform& a, const std::shared_ptr<Transform>& b) { return a.load() == b; }
    friend bool operator==(const SharedTransform& a, std::nullptr_t) { return a.load() == nullptr; }
    friend bool operator==(const SharedTransform& a, const SharedTransform& b) { return a.load() == b.load(); }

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
    std::shared_ptr<Transform> m_Pointer;
};
