/*
 * Grades the rig by the stealth it has left and shows that on a meter owned by Game. Init must run
 * for the mission to count as a stealth one.
 */
#include "campaign/requirements/SneakPastBotsRequirement.h"

#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void SneakPastBotsRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)object;
    // The security bots lower the rig's stealth only on such a mission.
    mission.m_StealthMission = true;
}

int SneakPastBotsRequirement::Evaluate(Car& rig) {
    const float stealth = RelaxedLoad(rig.m_Stealth);
    // The bounds are strict: 2.5 gives 2, exactly 2 gives 1, 0.5 gives 0, and no stealth left
    // fails.
    if (stealth > 2.0f) return 2;
    if (stealth > 1.0f) return 1;
    return stealth > 0.0f ? 0 : -2;
}

float SneakPastBotsRequirement::DrawProgress(float x, float y, Car& rig) {
    (void)x;
    (void)y;
    Game* game = Game::Get();
    if (!game) return 0.0f;
    RequirementMeter& meter = game->m_RequirementMeters[2];
    // Scaled so that a stealth of 3 fills the meter; 1.5 stores 0.5.
    RelaxedStore(meter.m_Value, RelaxedLoad(rig.m_Stealth) / 3.0f);
    Canvas().Step("stealth meter", [&] { meter.Draw(*game, 1.0f); });
    return 0.0f;
}
