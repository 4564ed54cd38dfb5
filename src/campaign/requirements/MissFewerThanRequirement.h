#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Miss fewer notes (or lanes) than a count.
class MissFewerThanRequirement : public RequirementKind<MissFewerThanRequirement> {
public:
    static constexpr const char* kClassName = "MissFewerThanRequirement";
    int32_t m_NoteType = 0;
    int32_t m_Count = 0;
    int32_t m_LastAnnouncedMedal = 2;
};
