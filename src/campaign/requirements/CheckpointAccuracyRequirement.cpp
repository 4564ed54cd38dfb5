/*
 * Lets a rig through a checkpoint barrier when its accuracy in the section just ended is above a
 * threshold taken from the mission's rating. The base class places the barriers, computes the
 * section accuracy and counts the passes.
 */
#include "campaign/requirements/CheckpointAccuracyRequirement.h"

#include <cmath>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CheckpointAccuracyRequirement::InitDefaults(MissionNode& mission) {
    CheckpointRequirementBase::InitDefaults(mission);
    // A clamped rating of 0.6 gives floor(9 + 75) = 84 percent.
    m_Threshold = SaturatingInt(std::floor(ClampedRating(mission) * 15.0f + 75.0f));
    const int64_t c = m_Count;
    m_Description = "Complete " + std::to_string(c) + "/" + std::to_string(c + 1) + "/" + std::to_string(c + 2) +
                    " sections with " + std::to_string(m_Threshold) + "% accuracy";
    UseMeterLabel(m_Meter.m_Label, ">ACCURACY");
}

bool CheckpointAccuracyRequirement::Passes(Car& rig, const Position& at) {
    (void)rig;
    // The barrier's position identifies its section, by exact comparison with the stored values. A
    // barrier that is not in the list fails.
    size_t k = 0;
    while (k < m_SectionPositions.size() && m_SectionPositions[k].value != at.value) ++k;
    if (k >= m_SectionPositions.size() || k >= m_SectionTimes.size()) return false;
    // Strictly above; a section without judged notes (not a number) never passes.
    return SectionAccuracy(k) > static_cast<float>(m_Threshold) / 100.0f;
}

float CheckpointAccuracyRequirement::DrawProgress(float x, float y, Car& rig) {
    CheckpointRequirementBase::DrawProgress(x, y, rig);
    const int64_t position = CurrentSongPosition();
    // The current section is the first whose end time is still ahead; after the last barrier there
    // is no meter to draw.
    size_t k = 0;
    while (k < m_SectionTimes.size() && m_SectionTimes[k] <= position) ++k;
    if (k >= m_SectionTimes.size()) return 0.0f;
    // 1.0 marks the threshold. The total covers the whole section, including notes still ahead.
    const float value = SectionAccuracy(k) / (static_cast<float>(m_Threshold) / 100.0f);
    RelaxedStore(m_Meter.m_Value, value);
    m_Meter.m_Color = value < 1.0f ? sf::Color(255, 0, 0, 255) : sf::Color(136, 255, 136, 255);
    if (Game* game = Game::Get()) Canvas().Step("section meter", [&] { m_Meter.Draw(*game, 1.0f); });
    return 0.0f;
}
