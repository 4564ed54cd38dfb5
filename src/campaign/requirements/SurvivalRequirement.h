#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "race/Car.h"

// Finish the race.
class SurvivalRequirement : public RequirementKind<SurvivalRequirement> {
public:
    static constexpr const char* kClassName = "SurvivalRequirement";
    SurvivalRequirement() { m_Description = "Finish the race"; }
    // Gold once the rig finished; until then the goal is open.
    int Evaluate(Car& rig) override { return rig.m_Finished ? 2 : -1; }
};
