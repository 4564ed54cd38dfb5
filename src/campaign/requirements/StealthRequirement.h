#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Finish with stealth above half of its start.
class StealthRequirement : public RequirementKind<StealthRequirement> {
public:
    StealthRequirement() { m_Description = "Finish with more than 50% stealth"; }
    int Evaluate(Car& rig) override;
    // Half of the 3.0 a race starts with.
    static constexpr float kThreshold = 1.5f;

};
