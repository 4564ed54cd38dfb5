#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/CheckpointRequirementBase.h"

// Checkpoint sections judged by speed.
class CheckpointSpeedRequirement : public RequirementKind<CheckpointSpeedRequirement, CheckpointRequirementBase> {
public:
    static constexpr const char* kClassName = "CheckpointSpeedRequirement";
};
