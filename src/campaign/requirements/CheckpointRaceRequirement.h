#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"
#include "graphics/RenderText.h"

// Reach the mission's checkpoints before the rivals: each one a rival takes
// costs a medal, the third fails the race.
class CheckpointRaceRequirement : public RequirementKind<CheckpointRaceRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    void Reset() override;

    int32_t m_Count = 3;
    RenderText m_Label;
    // Written by the main loop's evaluation only.
    RelaxedValue<bool> m_Failed = false;
    RelaxedValue<int64_t> m_FailTime = 0;

private:
    int32_t m_Shown = -1;
};
