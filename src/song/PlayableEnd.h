#pragma once
#include <cstdint>

#include "core/Logger.h"

// The longest song a race can carry: a rig covers 100 track units a second and
// no track is built longer than three million units.
constexpr int64_t kLongestSongSamples = int64_t{30000} * 44100;

// A song or music end in samples, clamped to that with a log line when beyond
// it. The lane guides, curvature and surface are built out to the end, so a
// sample or note at a beat clamped from out of range must not stretch them over
// millions of years.
inline int64_t PlayableEnd(int64_t end, const char* what) {
    if (end <= kLongestSongSamples) return end;
    Logger::Get() << "The " << what << " lies beyond the longest song the game plays: " << end << " samples, clamped to "
                  << kLongestSongSamples << "\n";
    return kLongestSongSamples;
}
