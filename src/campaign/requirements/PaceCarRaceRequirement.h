#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish before the pace car.
class PaceCarRaceRequirement : public RequirementKind<PaceCarRaceRequirement> {
public:
    static constexpr const char* kClassName = "PaceCarRaceRequirement";
    PaceCarRaceRequirement() { m_Description = "Finish before the pace car."; }
};
