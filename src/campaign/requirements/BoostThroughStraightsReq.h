#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"

// Boost on level track a number of times, at most once every four seconds.
class BoostThroughStraightsReq : public RequirementKind<BoostThroughStraightsReq> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    void Reset() override;
    void Update(Car& rig, int64_t t) override;

    int32_t m_Count = 3;
    RelaxedValue<int32_t> m_Done = 0;
    int64_t m_LastCountedTime = 0;
};
