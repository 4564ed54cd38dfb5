#pragma once
#include "campaign/requirements/RequirementKind.h"

// Race for a rating: the first three places are the medals.
class RankedRaceRequirement : public RequirementKind<RankedRaceRequirement> {
public:
    RankedRaceRequirement() { m_Description = "Race to increase your rating"; }
    int Evaluate(Car& rig) override;
};
