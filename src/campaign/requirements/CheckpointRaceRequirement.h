#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Pass a number of checkpoints.
class CheckpointRaceRequirement : public RequirementKind<CheckpointRaceRequirement> {
public:
    static constexpr const char* kClassName = "CheckpointRaceRequirement";
    int32_t m_Count = 3;
};
