#pragma once
#include "campaign/requirements/RequirementKind.h"

// Do not use the speed boost.
class NoBoostRequirement : public RequirementKind<NoBoostRequirement> {
public:
    static constexpr const char* kClassName = "NoBoostRequirement";
    NoBoostRequirement() { m_Description = "Do not use SPEED BOOST"; }
};
