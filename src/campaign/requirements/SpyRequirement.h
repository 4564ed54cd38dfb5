#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Follow a bot without losing it.
class SpyRequirement : public RequirementKind<SpyRequirement> {
public:
    static constexpr const char* kClassName = "SpyRequirement";
    SpyRequirement() { m_Description = "Don't lose the bot"; }

    bool m_Failed = false;
    int64_t m_FailTime = 0;
};
