// Forced into every C++ file of a ThreadSanitizer build made with GCC.
// readerwriterqueue hands its items over with relaxed atomics and fences, which
// ThreadSanitizer cannot follow; the library tells it about each hand-over through
// annotations, but only where the compiler has __has_feature (clang). Without
// them every item passed through a queue (notes, instruments, render events)
// would read as a race. These are the library's own annotations, declared here.
#pragma once
#if defined(__SANITIZE_THREAD__) && !defined(__has_feature)
namespace moodycamel {
inline int ae_tsan_global;
}
extern "C" void AnnotateHappensBefore(const char*, int, void*);
extern "C" void AnnotateHappensAfter(const char*, int, void*);
#define AE_TSAN_ANNOTATE_RELEASE() AnnotateHappensBefore(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#define AE_TSAN_ANNOTATE_ACQUIRE() AnnotateHappensAfter(__FILE__, __LINE__, (void*)(&::moodycamel::ae_tsan_global))
#endif
