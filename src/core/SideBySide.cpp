/*
 * Spreads numbered jobs over threads that live for one call. The threads and the caller draw the
 * next index from one shared counter, so a slow job holds up only the thread running it.
 */
#include "core/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace {
std::atomic<unsigned> g_LoadThreadLimit{0};
}  // namespace

unsigned LoadThreadCount() {
    // hardware_concurrency may return 0 when the core count is unknown, hence the floor of one.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned limit = g_LoadThreadLimit.load(std::memory_order_relaxed);
    if (limit != 0) cores = std::min(cores, limit);
    return cores;
}

void SetLoadThreadLimit(unsigned limit) { g_LoadThreadLimit.store(limit, std::memory_order_relaxed); }

void RunSideBySide(size_t count, unsigned threads, const std::function<void(size_t)>& job) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            try {
                job(i);
            } catch (...) {
                // The job's own result says it failed; the others go on.
            }
        }
    };
    // The caller works too, so count 3 with threads 8 starts min(3, 8) - 1 = 2 helpers. The early
    // return for count 0 keeps this subtraction from wrapping.
    const size_t helpers = std::min<size_t>(count, std::max(1u, threads)) - 1;
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the calling thread takes what is left
        }
    }
    work();
    for (std::thread& t : workers) t.join();
}
