/*
 * Declares the checkpoint variant that judges the rig's speed at the moment it meets a barrier.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/CheckpointRequirementBase.h"
#include "campaign/requirements/RequirementKind.h"

// Checkpoint sections: the rig passes above a speed.
class CheckpointSpeedRequirement : public RequirementKind<CheckpointSpeedRequirement, CheckpointRequirementBase> {
public:
    void InitDefaults(MissionNode& mission) override;
    float DrawProgress(float x, float y, Car& rig) override;

    // In percent with 100 as the base speed; set by InitDefaults.
    int32_t m_Threshold = 0;

protected:
    bool Passes(Car& rig, const Position& at) override;
};
