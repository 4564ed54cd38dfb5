#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Sneak past the security bots: the stealth left is the medal.
class SneakPastBotsRequirement : public RequirementKind<SneakPastBotsRequirement> {
public:
    SneakPastBotsRequirement() { m_Description = "Sneak past the security bots"; }
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;

};
