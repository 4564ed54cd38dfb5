#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

// An allocator whose resize leaves new elements default-initialised: a buffer
// about to be overwritten by a file read is not cleared first.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() noexcept = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a file read whole.
using Bytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

}  // namespace platform

namespace platform {

// Asks the system to back the whole 2 MiB pages inside a large buffer, not yet
// touched, with huge pages: a 30 MB sample then costs a few dozen page faults
// instead of thousands. Only a hint; small buffers are left alone.
void PreferLargePages(void* buffer, size_t bytes);

}  // namespace platform
