#pragma once
#include "campaign/requirements/RequirementKind.h"

// Release every hold at its end.
class DroppedHoldsRequirement : public RequirementKind<DroppedHoldsRequirement> {
public:
    DroppedHoldsRequirement() { m_Description = "Release all HOLDS at the proper time"; }
    int Evaluate(Car& rig) override;
};
