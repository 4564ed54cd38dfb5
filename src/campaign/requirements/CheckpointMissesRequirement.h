#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/CheckpointRequirementBase.h"

// Checkpoint sections judged by misses.
class CheckpointMissesRequirement : public RequirementKind<CheckpointMissesRequirement, CheckpointRequirementBase> {
public:
    static constexpr const char* kClassName = "CheckpointMissesRequirement";
};
