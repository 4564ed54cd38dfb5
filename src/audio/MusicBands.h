#pragma once
#include <cstdint>

class BandPassFilter;
class LowHighPassFilter;

// The music's three bands of a run of frames from the same left and right
// input: the low and high pairs (LowHighPassFilter::ProcessTwoPairs) and the
// mid pair (BandPassFilter::ProcessPair), to the bit what those give one after
// the other. Where the processor has AVX the three are worked in one loop: each
// is a chain of dependent steps, and side by side they wait for each other's
// results instead of each waiting alone.
struct MusicBandFilters {
    LowHighPassFilter* lowLeft;
    LowHighPassFilter* lowRight;
    LowHighPassFilter* highLeft;
    LowHighPassFilter* highRight;
    BandPassFilter* midLeft;
    BandPassFilter* midRight;
};
struct MusicBandOutputs {
    double* lowLeft;
    double* lowRight;
    double* highLeft;
    double* highRight;
    double* midLeft;
    double* midRight;
};
void SplitMusicBands(const MusicBandFilters& filters, const float* inLeft, const float* inRight,
                     const MusicBandOutputs& out, uint32_t count);
