#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Take a number of turns in hyper drift: the movement step counts the turns and
// plays the progress cues against the target.
class HyperThroughTurnsReq : public RequirementKind<HyperThroughTurnsReq> {
public:
    static constexpr const char* kClassName = "HyperThroughTurnsReq";

    int32_t m_TargetCount = 3;
};
