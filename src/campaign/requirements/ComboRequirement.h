/*
 * Declares the combo objective; m_Combo holds the target before CountTarget is applied to it.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"

// Reach a note combo.
class ComboRequirement : public RequirementKind<ComboRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;

    int32_t m_Combo = 0;
};
