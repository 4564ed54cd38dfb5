#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Hit notes with an accuracy.
class AccuracyRequirement : public RequirementKind<AccuracyRequirement> {
public:
    static constexpr const char* kClassName = "AccuracyRequirement";
    int32_t m_Bronze = 0;
    int32_t m_Silver = 0;
    int32_t m_Gold = 0;
    int32_t m_LastAnnouncedMedal = -2;
};
