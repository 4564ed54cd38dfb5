// The game keeps freed heap for reuse from the moment its render thread starts,
// before any song loads or screen opens; so does every benchmark. Without it a
// figure depends on whether a drawing benchmark ran earlier in the same process.
#include "platform/HeapReuse.h"

namespace {

const bool g_BenchHeapKept = (platform::KeepFreedHeapForReuse(), true);

}  // namespace
