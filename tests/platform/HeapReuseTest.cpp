#include <gtest/gtest.h>
#include <malloc.h>

#include <vector>

#include "platform/HeapReuse.h"

namespace {

// Bytes the heaps hold from the system after 16 MB of 64 KB blocks were taken
// and freed again on this thread.
size_t HeapBytesAfterAFreedFrame() {
    std::vector<void*> blocks;
    blocks.reserve(256);  // below the blocks, so it pins none of them
    for (int i = 0; i < 256; ++i) blocks.push_back(malloc(64 << 10));
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) free(*it);
    return mallinfo2().arena;
}

}  // namespace

// A frame's freed memory stays for the next frame, where glibc's default hands
// it back at once. The default is put back first: earlier tests in this
// process may have let glibc raise its limits itself.
TEST(HeapReuse, AFreedFrameStaysInTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    malloc_trim(0);
    const size_t before = mallinfo2().arena;
    EXPECT_LT(HeapBytesAfterAFreedFrame(), before + (8u << 20)) << "glibc's default gives a freed frame back";
    platform::KeepFreedHeapForReuse();
    HeapBytesAfterAFreedFrame();
    EXPECT_GE(HeapBytesAfterAFreedFrame(), before + (16u << 20)) << "a freed frame is kept for the next";
#endif
}

// A scan buffer of a minute of sound is taken and freed on every scan: it comes
// from the heap, not from pages of its own that are faulted in anew each time.
TEST(HeapReuse, ASampleScanBufferComesFromTheHeap) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizers bring their own allocator";
#else
    platform::KeepFreedHeapForReuse();
    // Nothing kept at the top from earlier tests: the buffer needs new memory.
    malloc_trim(0);
    const size_t ownPages = mallinfo2().hblks;
    void* volatile buffer = malloc(12 << 20);  // volatile: the pair is not optimised away
    EXPECT_EQ(mallinfo2().hblks, ownPages) << "a 12 MB buffer got pages of its own";
    free(buffer);
#endif
}
