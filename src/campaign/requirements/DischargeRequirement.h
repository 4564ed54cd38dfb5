#pragma once
#include "campaign/requirements/RequirementKind.h"

// Static electricity: never let it build up, or discharge it on a rival.
class DischargeRequirement : public RequirementKind<DischargeRequirement> {
public:
    static constexpr const char* kClassName = "DischargeRequirement";
    DischargeRequirement(bool onRival) {
        m_OnRival = onRival;
        m_Description = onRival ? "Discharge static electricity by touching a rival"
                                : "Do not allow the static to build up all the way";
    }

    bool m_OnRival = false;
};
