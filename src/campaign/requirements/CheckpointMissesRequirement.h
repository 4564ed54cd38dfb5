/*
 * Declares the checkpoint variant that judges sections by missed notes.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/CheckpointRequirementBase.h"
#include "campaign/requirements/RequirementKind.h"

// Checkpoint sections: a section without a missed note passes.
class CheckpointMissesRequirement : public RequirementKind<CheckpointMissesRequirement, CheckpointRequirementBase> {
public:
    void InitDefaults(MissionNode& mission) override;
    float DrawProgress(float x, float y, Car& rig) override;

protected:
    // Changes the rig's missed-note flag, so it must be called just once for each barrier.
    bool Passes(Car& rig, const Position& at) override;
};
