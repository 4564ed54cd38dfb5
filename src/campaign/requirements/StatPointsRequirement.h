#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Win with at most a number of stat points allocated.
class StatPointsRequirement : public RequirementKind<StatPointsRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;

    int32_t m_Count = 0;
};
