/*
 * Turns a finished ranked course into one of two stored rank values, and holds two helpers
 * unrelated to them: one splits a fraction into a bucket and a remainder, the other places a
 * layout point in window pixels. SavePlayerCourseRank only raises a rank; the library code fills
 * both from the scores file and writes them back.
 */
#include "library/PlayerCourseRanks.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
#include "graphics/ScreenRect.h"
#include "library/Course.h"

PlayerCourseRanks& PlayerCourseRanks::Get() {
    static PlayerCourseRanks ranks;
    return ranks;
}

void SavePlayerCourseRank(PlayerCourseRanks& ranks, const Course& course) {
    Game* game = Game::Get();
    if (!game || !game->m_ScoreEligible || !course.m_Ranking) return;
    Logger& log = Logger::Get();
    log << "saving players course rank\n";
    const float h = game->HandicapFactor(true);
    const float v = (1.0f - h) * static_cast<float>(course.m_RankedIndex);
    // Negative results are cut to 0 first, as a negative number cast to unsigned would become a
    // huge rank. With h = 0.2 and index 15, v is 12 and the rank is 1200.
    const auto rank = static_cast<uint32_t>(std::lround(std::max(v, 0.0f) * 100.0f));
    log << "\tinteger new rank " << rank << "\n";
    std::atomic<uint32_t>& stored = game->m_RaceMode == 2 ? ranks.m_TimeRank : ranks.m_ScoreRank;
    if (rank > stored.load()) {
        log << "\tnew rank is bigger\n";
        log << "\tinteger old rank " << stored.load() << "\n";
        stored.store(rank);
    }
}

int FractionToPercentBucket(float x, float* remainder) {
    const float y = x * 99.0f;
    // Held to 0..99 before it becomes an integer: NaN and infinities included.
    const double floored = std::floor(static_cast<double>(y));
    const int bucket = std::isnan(floored) ? 0 : static_cast<int>(std::clamp(floored, 0.0, 99.0));
    // Taken from the unclamped product: x = 0.5 gives bucket 49 and 0.5, but x = 1.2 gives bucket
    // 99 and about 19.8.
    if (remainder) *remainder = y - static_cast<float>(bucket);
    return bucket;
}

float* ScaledScreenPosition(float* point, int mode, float a, float b) {
    if (mode == 0) {
        point[0] = a;
        point[1] = b;
        return point;
    }
    Game* game = Game::Get();
    if (!game || mode < 1 || mode > 3) return point;
    const int W = game->m_windowWidth.load(std::memory_order_relaxed);
    const int H = game->m_windowHeight.load(std::memory_order_relaxed);
    const int U = game->m_LayoutWidth.load(std::memory_order_relaxed);
    const float c = static_cast<float>(LayoutAreaLeft(W, U));
    switch (mode) {
        case 1: point[0] = static_cast<float>(U) * a + c; point[1] = static_cast<float>(H) * b; break;
        case 2: point[0] = static_cast<float>(H) * a + c; point[1] = static_cast<float>(H) * b; break;
        case 3: point[0] = static_cast<float>(W) * a; point[1] = static_cast<float>(H) * b; break;
        default: break;
    }
    return point;
}
