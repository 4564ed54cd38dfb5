#pragma once
#include "campaign/requirements/RequirementKind.h"

// Avoid other rigs, or hit bots.
class CollisionsRequirement : public RequirementKind<CollisionsRequirement> {
public:
    static constexpr const char* kClassName = "CollisionsRequirement";
    bool m_Rigs = false;
    bool m_Bots = false;
};
