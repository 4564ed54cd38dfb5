#pragma once
#include "campaign/requirements/RequirementKind.h"

// Release every hold at its end.
class DroppedHoldsRequirement : public RequirementKind<DroppedHoldsRequirement> {
public:
    static constexpr const char* kClassName = "DroppedHoldsRequirement";
    DroppedHoldsRequirement() { m_Description = "Release all HOLDS at the proper time"; }
};
