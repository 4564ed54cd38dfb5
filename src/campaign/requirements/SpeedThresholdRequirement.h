/*
 * Holds the threshold and a latched failure: Update sets m_Failed and m_FailTime, Evaluate reads
 * them, and Reset clears both but keeps the threshold, which belongs to the mission.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"

// Keep the speed above a percentage.
class SpeedThresholdRequirement : public RequirementKind<SpeedThresholdRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    void Reset() override;
    void Update(Car& rig, int64_t t) override;

    float m_Threshold = 0.0f;
    RelaxedValue<bool> m_Failed = false;
    RelaxedValue<int64_t> m_FailTime = 0;
};
