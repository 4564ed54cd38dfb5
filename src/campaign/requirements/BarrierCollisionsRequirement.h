#pragma once
#include "campaign/requirements/RequirementKind.h"

// Do not hit any barrier.
class BarrierCollisionsRequirement : public RequirementKind<BarrierCollisionsRequirement> {
public:
    static constexpr const char* kClassName = "BarrierCollisionsRequirement";
    BarrierCollisionsRequirement() { m_Description = "Do not collide with any barriers"; }
};
