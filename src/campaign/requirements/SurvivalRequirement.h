#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish the race.
class SurvivalRequirement : public RequirementKind<SurvivalRequirement> {
public:
    SurvivalRequirement() { m_Description = "Finish the race"; }
    int Evaluate(Car& rig) override;
};
