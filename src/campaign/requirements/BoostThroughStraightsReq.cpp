/*
 * Counts boosts on level track. Update does the counting as the song advances, Evaluate only
 * compares the tally with the target, and Reset clears both the tally and the time of the last
 * count.
 */
#include "campaign/requirements/BoostThroughStraightsReq.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "song/Track.h"

namespace {

// Flat enough to count as straight.
constexpr float kLevelPitch = 0.0005f;

}  // namespace

void BoostThroughStraightsReq::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 3);
    m_Description = "Use SPEED BOOST on straight track " + std::to_string(m_Count) + " times";
}

void BoostThroughStraightsReq::Update(Car& rig, int64_t t) {
    const Game* game = Game::Get();
    // 176400 samples are four seconds at 44100 per second. As Reset sets the last time to 0,
    // nothing counts in the song's first four seconds either.
    if (!game || !game->m_Track || t - m_LastCountedTime < 176400 || !rig.m_Boosting) return;
    const Track& track = *game->m_Track;
    const float a0 = std::fabs(track.SlopeAngleAt(track.SampleToParam(t)));
    // The track must also be level one second ahead, so a boost just before a slope does not
    // count.
    const float a1 = std::fabs(track.SlopeAngleAt(track.SampleToParam(t + 44100)));
    if (!(a0 < kLevelPitch && a1 < kLevelPitch)) return;
    m_Done = m_Done + 1;
    // Equality plays the completion sound once; boosts beyond the target are silent.
    if (m_Done == m_Count) PlayObjectiveSound(rig, "speed_boost_unlock_01");
    else if (m_Done < m_Count) PlayObjectiveSound(rig, "bonus_objective_progress");
    m_LastCountedTime = t;
}

int BoostThroughStraightsReq::Evaluate(Car& rig) {
    (void)rig;
    return m_Done >= m_Count ? 2 : -1;
}

void BoostThroughStraightsReq::Reset() {
    m_Done = 0;
    m_LastCountedTime = 0;
}
