#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Take sharp turns in hyper drift: the movement step counts the turns and
// plays the progress cues against the count.
class HyperThroughTurnsReq : public RequirementKind<HyperThroughTurnsReq> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;

    int32_t m_TargetCount = 3;
};
