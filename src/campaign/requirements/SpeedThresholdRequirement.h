#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Keep the speed above a threshold.
class SpeedThresholdRequirement : public RequirementKind<SpeedThresholdRequirement> {
public:
    static constexpr const char* kClassName = "SpeedThresholdRequirement";
    float m_Threshold = 0.0f;
    bool m_Failed = false;
    int64_t m_FailTime = 0;
};
