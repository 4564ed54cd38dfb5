/*
 * Declares the pickup objective, whose m_Count stays as read, before any halving by CountTarget.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Collect recovery items.
class CollectRequirement : public RequirementKind<CollectRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;

    int32_t m_Count = 0;
};
