#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Destroy bots or barriers.
class DestroyRequirement : public RequirementKind<DestroyRequirement> {
public:
    static constexpr const char* kClassName = "DestroyRequirement";
    DestroyRequirement(bool barriers) {
        m_Barriers = barriers;
    }

    bool m_Barriers = false;
    int32_t m_Count = 2;
};
