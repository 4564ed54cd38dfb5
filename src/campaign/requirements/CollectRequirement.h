#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Collect recovery items.
class CollectRequirement : public RequirementKind<CollectRequirement> {
public:
    static constexpr const char* kClassName = "CollectRequirement";
    int32_t m_Count = 0;
};
