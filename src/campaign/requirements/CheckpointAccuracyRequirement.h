/*
 * Declares the checkpoint variant that judges sections by accuracy; barriers, counting and medals
 * come from CheckpointRequirementBase.
 */
#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/CheckpointRequirementBase.h"

// Checkpoint sections judged by accuracy.
class CheckpointAccuracyRequirement : public RequirementKind<CheckpointAccuracyRequirement, CheckpointRequirementBase> {
public:
    static constexpr const char* kClassName = "CheckpointAccuracyRequirement";
};
