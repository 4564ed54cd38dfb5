#pragma once

// Keeps the mixer to its eight-frame AVX2 loop on a processor that also has
// AVX-512 (false gives it its widest loop back), so that both paths can be
// measured on one machine. The game never calls it.
void LimitMixerToAvx2(bool limit);
// Whether the mixer runs its sixteen-frame AVX-512 loop.
bool MixerUsesAvx512();
