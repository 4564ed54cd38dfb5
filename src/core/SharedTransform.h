#pragma once
#include <atomic>
#include <cstddef>
#include <memory>

#include "core/Transform.h"

// A placement handed from the thread that places it to the renderer, which copies
// it while the next placement may already replace it: loads and stores are
// atomic, so a reader keeps the old placement alive until it lets go. Copies
// share the placement; a move hands it over.
class SharedTransform {
public:
    SharedTransform() = default;
    SharedTransform(std::shared_ptr<Transform> transform) : m_Pointer(std::move(transform)) {}
    SharedTransform(const SharedTransform& other) : m_Pointer(other.load()) {}
    SharedTransform(SharedTransform&& other) noexcept : m_Pointer(other.m_Pointer.exchange(nullptr)) {}
    SharedTransform& operator=(const SharedTransform& other) {
        if (this != &other) store(other.load());
        return *this;
    }
    SharedTransform& operator=(SharedTransform&& other) noexcept {
        if (this != &other) store(other.m_Pointer.exchange(nullptr));
        return *this;
    }
    SharedTransform& operator=(std::shared_ptr<Transform> transform) {
        store(std::move(transform));
        return *this;
    }

    std::shared_ptr<Transform> load() const { return m_Pointer.load(std::memory_order_acquire); }
    void store(std::shared_ptr<Transform> transform) { m_Pointer.store(std::move(transform), std::memory_order_release); }
    explicit operator bool() const { return load() != nullptr; }

    friend bool operator==(const SharedTransform& a, const std::shared_ptr<Transform>& b) { return a.load() == b; }
    friend bool operator==(const SharedTransform& a, std::nullptr_t) { return a.load() == nullptr; }
    friend bool operator==(const SharedTransform& a, const SharedTransform& b) { return a.load() == b.load(); }

private:
    std::atomic<std::shared_ptr<Transform>> m_Pointer;
};
