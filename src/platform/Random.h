#pragma once
#include <cstdint>

namespace platform {

// The game's rand(): 15 bits, one state per thread, so a seed reproduces the
// same sequence on the thread that set it whatever other threads draw.
constexpr int kRandMax = 32767;

void Srand(uint32_t seed);
int Rand();

}  // namespace platform
