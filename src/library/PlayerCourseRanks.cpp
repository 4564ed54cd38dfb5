#include "library/PlayerCourseRanks.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/Logger.h"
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
    const auto rank = static_cast<uint32_t>(std::lround(std::max(v, 0.0f) * 100.0f));
    log << "\tinteger new rank " << rank << "\n";
    std::atomic<uint32_t>& stored = game->m_RaceMode == 2 ? ranks.m_TimeRank : ranks.m_ScoreRank;
    if (rank > stored.load()) {
        log << "\tnew rank is bigger\n";
        log << "\tinteger old rank " << stored.load() << "\n";
        stored.store(rank);
    }
}
