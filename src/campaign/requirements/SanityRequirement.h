#pragma once
#include "campaign/requirements/RequirementKind.h"

// Keep sanity above half, or end with it below a third.
class SanityRequirement : public RequirementKind<SanityRequirement> {
public:
    static constexpr const char* kClassName = "SanityRequirement";
    SanityRequirement(bool keepAbove) {
        m_KeepAbove = keepAbove;
        m_Description = keepAbove ? "Keep sanity above 50%" : "Finish with sanity below 33%";
    }

    bool m_KeepAbove = true;
};
