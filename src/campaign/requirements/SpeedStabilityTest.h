#pragma once
#include "campaign/requirements/RequirementKind.h"

// Keep the speed above a threshold for a number of seconds.
class SpeedStabilityTest : public RequirementKind<SpeedStabilityTest> {
public:
    static constexpr const char* kClassName = "SpeedStabilityTest";
    float m_Threshold = 0.0f;
    float m_Seconds = 20.0f;
};
