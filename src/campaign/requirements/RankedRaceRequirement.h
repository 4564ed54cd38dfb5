#pragma once
#include "campaign/requirements/RequirementKind.h"

// Race for a rating.
class RankedRaceRequirement : public RequirementKind<RankedRaceRequirement> {
public:
    static constexpr const char* kClassName = "RankedRaceRequirement";
    RankedRaceRequirement() { m_Description = "Race to increase your rating"; }
};
