/*
 * Turns the track's mean bend into a share of 0 to 5 points and scales the split by rating;
 * without a Game the bend counts as 0.
 */
#include "race/RivalStatPoints.h"

#include <algorithm>

#include "core/Game.h"
#include "song/Track.h"

std::array<float, 4> RivalStatPointsForTrack(float rating) {
    const Game* game = Game::Get();
    const float slope = game ? game->m_Track->m_MeanBend : 0.0f;
    // A bend of 0.001235 gives a = 2.5, so rating 1 yields 0, 2.5, 3.75, 3.75.
    const float a = std::clamp((slope - 0.00045f) / 0.0015700001f, 0.0f, 1.0f) * 5.0f;
    const float rest = (10.0f - a) / 2.0f * rating;
    return {0.0f, a * rating, rest, rest};
}
