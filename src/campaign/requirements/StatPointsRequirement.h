#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Allocate stat points.
class StatPointsRequirement : public RequirementKind<StatPointsRequirement> {
public:
    static constexpr const char* kClassName = "StatPointsRequirement";
    int32_t m_Count = 0;
};
