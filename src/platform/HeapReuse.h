#pragma once

namespace platform {

// Keeps freed memory at the top of each heap for the next frame instead of
// handing it back to the system at once. The software GL driver builds every
// frame's scene in memory it frees at the frame's end; given back each time,
// every frame paid again in page faults for memory it had the frame before.
// Process-wide; calling it again changes nothing.
void KeepFreedHeapForReuse();

// What KeepFreedHeapForReuse sets: freed top-of-heap memory kept per heap, and
// the size from which an allocation gets pages of its own. The latter is glibc's
// own highest: below it, the editors' sample scans (about 10 MB a minute of
// sound, taken and freed on every scan) would fault in fresh pages each time.
constexpr int kHeapKeptTopBytes = 32 << 20;
constexpr int kHeapOwnPagesFromBytes = 32 << 20;

}  // namespace platform
