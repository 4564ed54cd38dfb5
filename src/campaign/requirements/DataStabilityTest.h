#pragma once
#include "campaign/requirements/RequirementKind.h"

// Keep the accuracy above a threshold for a number of seconds.
class DataStabilityTest : public RequirementKind<DataStabilityTest> {
public:
    static constexpr const char* kClassName = "DataStabilityTest";
    float m_Threshold = 0.0f;
    float m_Seconds = 20.0f;
};
