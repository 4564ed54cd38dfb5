/*
 * Lets a rig through a checkpoint barrier if its missed-note flag is clear. The flag lives on the
 * rig and covers the stretch since the previous judged barrier, so Passes both reads and resets
 * it, and DrawProgress shows its current state.
 */
#include "campaign/requirements/CheckpointMissesRequirement.h"

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CheckpointMissesRequirement::InitDefaults(MissionNode& mission) {
    // Must run first: it sets m_Count to 4, which the description below turns into 4/5/6.
    CheckpointRequirementBase::InitDefaults(mission);
    const int64_t c = m_Count;
    m_Description = "Complete " + std::to_string(c) + "/" + std::to_string(c + 1) + "/" + std::to_string(c + 2) +
                    " sections without missing notes.";
    UseMeterLabel(m_Meter.m_Label, ">STATUS");
}

bool CheckpointMissesRequirement::Passes(Car& rig, const Position& at) {
    (void)at;
    // Cleared at every barrier, passed or not.
    const bool missed = RelaxedLoad(rig.m_MissedInSection);
    RelaxedStore(rig.m_MissedInSection, false);
    return !missed;
}

float CheckpointMissesRequirement::DrawProgress(float x, float y, Car& rig) {
    CheckpointRequirementBase::DrawProgress(x, y, rig);
    // The meter is always full; only its colour tells whether the section is still clean.
    RelaxedStore(m_Meter.m_Value, 1.0f);
    m_Meter.m_Color = RelaxedLoad(rig.m_MissedInSection) ? sf::Color(255, 0, 0, 255) : sf::Color(136, 255, 136, 255);
    if (Game* game = Game::Get()) Canvas().Step("section meter", [&] { m_Meter.Draw(*game, 1.0f); });
    return 0.0f;
}
