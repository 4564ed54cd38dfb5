/*
 * Declares the no-collision requirement, which needs no mission data because its description is
 * fixed in the constructor.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Do not hit any barrier.
class BarrierCollisionsRequirement : public RequirementKind<BarrierCollisionsRequirement> {
public:
    BarrierCollisionsRequirement() { m_Description = "Do not collide with any barriers"; }
    int Evaluate(Car& rig) override;

};
