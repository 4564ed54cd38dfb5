#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Collect coins: the count for bronze, one more silver, two more gold.
class CollectCoinsRequirement : public RequirementKind<CollectCoinsRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;

    int32_t m_Count = 0;
};
