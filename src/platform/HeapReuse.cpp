#include "platform/HeapReuse.h"

#include <malloc.h>

namespace platform {

void KeepFreedHeapForReuse() {
#ifdef __GLIBC__
    // Setting one limit stops glibc from raising both itself as large blocks
    // are freed, so the size for pages of their own is set as well.
    mallopt(M_TRIM_THRESHOLD, kHeapKeptTopBytes);
    mallopt(M_MMAP_THRESHOLD, kHeapOwnPagesFromBytes);
#endif
}

}  // namespace platform
