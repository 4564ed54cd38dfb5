#pragma once
#include <cstddef>
#include <functional>

// Loading work that can run on several cores at once (the samples of a song, the
// segments of a long Ogg). No pool lives between calls: each call starts its
// threads and joins them before it returns.

// Runs job(0) .. job(count - 1), each once, on at most `threads` threads (the
// calling thread is one of them) and returns when all have run. A job that
// throws is abandoned on its own; the others still run.
void RunSideBySide(size_t count, unsigned threads, const std::function<void(size_t)>& job);

// Threads for one load: the machine's core count, or the limit set below when
// that is lower; at least one.
unsigned LoadThreadCount();
// 0 lifts the limit; 1 loads everything on the calling thread, as a serial load.
void SetLoadThreadLimit(unsigned limit);
