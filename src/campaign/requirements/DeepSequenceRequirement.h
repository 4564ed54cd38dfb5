#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/SurvivalRequirement.h"

// The deep-sequence dive: the whole track under water, every race started
// with a full boost gauge for air.
class DeepSequenceRequirement : public RequirementKind<DeepSequenceRequirement, SurvivalRequirement> {
public:
    DeepSequenceRequirement() { m_Description = "Maintain air levels by keeping some boost power."; }
    void SetUpTrack(Song* song, Track* track, MissionNode* mission) override;
    void PrepareRig(Car& rig) override;
};
