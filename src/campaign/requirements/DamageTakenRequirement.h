/*
 * Declares the damage objective; its one field is the limit, which Init sets and the other two
 * methods read.
 */
#pragma once
#include "campaign/requirements/RequirementKind.h"

// Take less damage than a limit.
class DamageTakenRequirement : public RequirementKind<DamageTakenRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;

    float m_DamageLimit = 0.0f;
};
