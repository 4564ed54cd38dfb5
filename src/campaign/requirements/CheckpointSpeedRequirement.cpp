/*
 * Lets a rig through a checkpoint barrier when it is fast enough, with the required speed taken
 * from the mission's rating. The base class places the barriers and counts the passes.
 */
#include "campaign/requirements/CheckpointSpeedRequirement.h"

#include <cmath>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CheckpointSpeedRequirement::InitDefaults(MissionNode& mission) {
    CheckpointRequirementBase::InitDefaults(mission);
    // A clamped rating of 0.5 gives 45 + 110 = 155 percent.
    m_Threshold = SaturatingInt(std::floor(ClampedRating(mission) * 90.0f + 110.0f));
    const int64_t c = m_Count;
    m_Description = "Pass through " + std::to_string(c) + "/" + std::to_string(c + 1) + "/" + std::to_string(c + 2) +
                    " barriers above " + std::to_string(m_Threshold) + "% speed";
    UseMeterLabel(m_Meter.m_Label, ">SPEED");
}

bool CheckpointSpeedRequirement::Passes(Car& rig, const Position& at) {
    (void)at;
    // m_Speed is the part above 100 percent: a threshold of 155 needs 55, and exactly 55 passes.
    return rig.m_Speed + 100.0f >= static_cast<float>(m_Threshold);
}

float CheckpointSpeedRequirement::DrawProgress(float x, float y, Car& rig) {
    CheckpointRequirementBase::DrawProgress(x, y, rig);
    // Uses the same scale as Passes: speed 55 at threshold 155 reads 1.0 and turns the meter
    // green.
    const float value = RelaxedLoad(rig.m_Speed) / (static_cast<float>(m_Threshold) - 100.0f);
    RelaxedStore(m_Meter.m_Value, value);
    m_Meter.m_Color = value < 1.0f ? sf::Color(255, 0, 0, 255) : sf::Color(136, 255, 136, 255);
    if (Game* game = Game::Get()) Canvas().Step("section meter", [&] { m_Meter.Draw(*game, 1.0f); });
    return 0.0f;
}
