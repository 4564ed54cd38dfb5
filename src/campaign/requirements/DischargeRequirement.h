#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Static electricity: never let it build up, or discharge it on a rival.
class DischargeRequirement : public RequirementKind<DischargeRequirement> {
public:
    DischargeRequirement(bool onRival) {
        m_OnRival = onRival;
        m_Description = onRival ? "Discharge static electricity by touching a rival"
                                : "Do not allow the static to build up all the way";
    }
    int Evaluate(Car& rig) override;

    bool m_OnRival = false;
};
