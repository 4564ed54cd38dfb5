#pragma once
#include "campaign/requirements/RequirementKind.h"

// Reach a top speed, or one while drafting behind rivals.
class TopSpeedRequirement : public RequirementKind<TopSpeedRequirement> {
public:
    static constexpr const char* kClassName = "TopSpeedRequirement";
    TopSpeedRequirement(bool drafting) {
        m_Drafting = drafting;
    }

    bool m_Drafting = false;
    float m_Speed = 0.0f;
};
