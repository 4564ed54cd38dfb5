#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Reach a note combo.
class ComboRequirement : public RequirementKind<ComboRequirement> {
public:
    static constexpr const char* kClassName = "ComboRequirement";
    int32_t m_Combo = 0;
};
