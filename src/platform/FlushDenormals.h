#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace platform {

// Treats denormal floats as zero, in and out, until the guard ends, and then
// puts the thread's previous mode back. A recursive filter fed silence decays
// into denormals, and arithmetic on them is many times slower; values that small
// are far below anything audible.
class ScopedFlushDenormals {
public:
#if defined(__SSE__) || defined(__x86_64__)
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of MXCSR.
    static constexpr unsigned kFlushBits = 0x8040u;
    ScopedFlushDenormals() : m_Saved(_mm_getcsr()) {
        if ((m_Saved & kFlushBits) != kFlushBits) _mm_setcsr(m_Saved | kFlushBits);
    }
    ~ScopedFlushDenormals() {
        if ((m_Saved & kFlushBits) != kFlushBits) _mm_setcsr(m_Saved);
    }

private:
    unsigned m_Saved;
#else
    ScopedFlushDenormals() = default;
#endif

public:
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

}  // namespace platform
