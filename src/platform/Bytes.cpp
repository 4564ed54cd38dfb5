/*
 * Rounds a buffer inward to 2 MiB boundaries and advises the kernel on that range alone, ignoring
 * madvise's result.
 */
#include "platform/Bytes.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void PreferLargePages(void* buffer, size_t bytes) {
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    // From 4 MiB up, one whole aligned page always fits.
    if (!buffer || bytes < 2 * kHuge) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + bytes) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace platform
