#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Collect coins.
class CollectCoinsRequirement : public RequirementKind<CollectCoinsRequirement> {
public:
    static constexpr const char* kClassName = "CollectCoinsRequirement";
    int32_t m_Count = 0;
};
