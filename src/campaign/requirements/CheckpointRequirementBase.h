#pragma once
#include <cstdint>

#include "campaign/MissionRequirement.h"

// What the sectioned checkpoint kinds share: the sections to pass and the
// threshold a section is judged against.
class CheckpointRequirementBase : public MissionRequirement {
public:
    int32_t m_Count = 4;
    float m_Threshold = 0.0f;
};
