/*
 * A per-thread linear congruential generator returning bits 16 to 30 of its state.
 */
#include "platform/Random.h"

namespace platform {

namespace {
thread_local uint32_t t_RandState = 1;
}

void Srand(uint32_t seed) { t_RandState = seed; }

int Rand() {
    // From seed 1 the state becomes 2745024, and the draw is 41.
    t_RandState = t_RandState * 214013u + 2531011u;
    return static_cast<int>((t_RandState >> 16) & 0x7FFF);
}

}  // namespace platform
