#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish the race.
class SurvivalRequirement : public RequirementKind<SurvivalRequirement> {
public:
    static constexpr const char* kClassName = "SurvivalRequirement";
    SurvivalRequirement() { m_Description = "Finish the race"; }
};
