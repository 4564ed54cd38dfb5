#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "graphics/RenderText.h"

// Use the speed boost (or a charged one) a number of times; -1: never.
class BoostCountRequirement : public RequirementKind<BoostCountRequirement> {
public:
    BoostCountRequirement(bool charged, int32_t count);
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;

    int32_t m_ShownCount = -1;
    bool m_Charged = false;
    int32_t m_Count = 1;
    RenderText m_Label;
};
