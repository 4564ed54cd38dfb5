#pragma once
#include <array>

// The rivals' four stat points on the current track for a rating (a tenth of
// the campaign's budget): steep tracks give cornering, flat ones top speed and
// acceleration; the three add up to 10 x rating.
std::array<float, 4> RivalStatPointsForTrack(float rating);
