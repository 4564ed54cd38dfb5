#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Use the speed boost (or a charged one) a number of times.
class BoostCountRequirement : public RequirementKind<BoostCountRequirement> {
public:
    static constexpr const char* kClassName = "BoostCountRequirement";
    BoostCountRequirement(bool charged, int32_t count) {
        m_Charged = charged;
        m_Count = count;
        m_Description = BoostCountDescription(charged, count);
    }

    int32_t m_ShownCount = -1;
    bool m_Charged = false;
    int32_t m_Count = 1;
};
