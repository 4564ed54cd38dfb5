#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Keep sanity above half, or end with it below a third.
class SanityRequirement : public RequirementKind<SanityRequirement> {
public:
    SanityRequirement(bool keepAbove) {
        m_KeepAbove = keepAbove;
        m_Description = keepAbove ? "Keep sanity above 50%" : "Finish with sanity below 33%";
    }
    int Evaluate(Car& rig) override;

    bool m_KeepAbove = true;
};
