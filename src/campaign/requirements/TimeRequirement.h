#pragma once
#include "campaign/requirements/RequirementKind.h"

// Finish within a time limit: bronze, silver and gold limits in seconds.
class TimeRequirement : public RequirementKind<TimeRequirement> {
public:
    static constexpr const char* kClassName = "TimeRequirement";
    TimeRequirement(bool medals) {
        m_Medals = medals;
    }
    bool AllowsRandomTrack() const override { return false; }

    bool m_Medals = true;
    float m_Limits[3] = {0.0f, 0.0f, 0.0f};
};
