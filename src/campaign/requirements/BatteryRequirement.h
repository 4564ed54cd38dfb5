#pragma once
#include "campaign/requirements/RequirementKind.h"

// Gain excess energy up to a charge.
class BatteryRequirement : public RequirementKind<BatteryRequirement> {
public:
    BatteryRequirement(float charge) {
        m_Charge = charge;
        m_Description = "Gain excess energy";
    }
    int Evaluate(Car& rig) override;

    float m_Charge = 100.0f;
};
