#pragma once
#include <cstddef>
#include <memory>
#include <utility>

#include "core/AtomicSharedPointer.h"
#include "core/Transform.h"

// A placement handed from the thread that places it to the renderer, which copies
// it while the next placement may already replace it: a reader keeps the old
// placement alive until it lets go. Copies share the placement; a move hands it
// over.
class SharedTransform {
public:
    SharedTransform() = default;
    SharedTransform(std::shared_ptr<Transform> transform) { m_Pointer.store(std::move(transform)); }
    SharedTransform(const SharedTransform& other) { m_Pointer.store(other.load()); }
    SharedTransform(SharedTransform&& other) noexcept { m_Pointer.store(other.exchange(nullptr)); }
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

    std::shared_ptr<Transform> load() const { return m_Pointer.load(); }
    // The old placement is released outside the lock: its last owner may free it.
    void store(std::shared_ptr<Transform> transform) { m_Pointer.store(std::move(transform)); }
    std::shared_ptr<Transform> exchange(std::shared_ptr<Transform> transform) {
        return m_Pointer.exchange(std::move(transform));
    }
    explicit operator bool() const { return load() != nullptr; }

    friend bool operator==(const SharedTransform& a, const std::shared_ptr<Transform>& b) { return a.load() == b; }
    friend bool operator==(const SharedTransform& a, std::nullptr_t) { return a.load() == nullptr; }
    friend bool operator==(const SharedTransform& a, const SharedTransform& b) { return a.load() == b.load(); }

private:
    AtomicSharedPointer<Transform> m_Pointer;
};
