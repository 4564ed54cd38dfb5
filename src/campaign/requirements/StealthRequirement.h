#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish with stealth above half.
class StealthRequirement : public RequirementKind<StealthRequirement> {
public:
    static constexpr const char* kClassName = "StealthRequirement";
    StealthRequirement() { m_Description = "Finish with more than 50% stealth"; }
};
