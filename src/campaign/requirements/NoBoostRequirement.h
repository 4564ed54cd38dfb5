#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Do not use the speed boost.
class NoBoostRequirement : public RequirementKind<NoBoostRequirement> {
public:
    NoBoostRequirement() { m_Description = "Do not use SPEED BOOST"; }
    int Evaluate(Car& rig) override;

};
