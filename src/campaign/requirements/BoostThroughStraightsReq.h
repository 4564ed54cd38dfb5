#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Boost on straight track a number of times.
class BoostThroughStraightsReq : public RequirementKind<BoostThroughStraightsReq> {
public:
    static constexpr const char* kClassName = "BoostThroughStraightsReq";
    int32_t m_Count = 3;
    int32_t m_Done = 0;
    int64_t m_LastCountedTime = 0;
};
