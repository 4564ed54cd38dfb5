#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/SurvivalRequirement.h"

// The deep-sequence dive: survive while keeping boost power for air.
class DeepSequenceRequirement : public RequirementKind<DeepSequenceRequirement, SurvivalRequirement> {
public:
    static constexpr const char* kClassName = "DeepSequenceRequirement";
    DeepSequenceRequirement() { m_Description = "Maintain air levels by keeping some boost power."; }
};
