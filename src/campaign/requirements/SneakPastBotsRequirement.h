#pragma once
#include "campaign/requirements/RequirementKind.h"

// Sneak past the security bots.
class SneakPastBotsRequirement : public RequirementKind<SneakPastBotsRequirement> {
public:
    static constexpr const char* kClassName = "SneakPastBotsRequirement";
    SneakPastBotsRequirement() { m_Description = "Sneak past the security bots"; }
};
