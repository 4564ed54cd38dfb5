#pragma once
#include <cstdint>

#include "campaign/MissionRequirement.h"

// Take a number of turns in hyper drift: the movement step counts the turns and
// plays the progress cues against the target.
class HyperThroughTurnsReq : public MissionRequirement {
public:
    int32_t m_TargetCount = 0;
};
