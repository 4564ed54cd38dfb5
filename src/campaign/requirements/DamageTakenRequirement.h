#pragma once
#include "campaign/requirements/RequirementKind.h"

// Take no more than a limit of damage.
class DamageTakenRequirement : public RequirementKind<DamageTakenRequirement> {
public:
    static constexpr const char* kClassName = "DamageTakenRequirement";
    float m_DamageLimit = 0.0f;
};
