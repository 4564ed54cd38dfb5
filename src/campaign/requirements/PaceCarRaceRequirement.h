/*
 * Declares the race against the pace car; it keeps no state of its own between evaluations.
 */
#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish before the pace car.
class PaceCarRaceRequirement : public RequirementKind<PaceCarRaceRequirement> {
public:
    PaceCarRaceRequirement() { m_Description = "Finish before the pace car."; }
    int Evaluate(Car& rig) override;
};
