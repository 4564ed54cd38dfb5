/*
 * Declares the collision objective, with its two mode flags and the label state kept between
 * draws.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "graphics/RenderText.h"

// Avoid other rigs, or hit bots.
class CollisionsRequirement : public RequirementKind<CollisionsRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;

    bool m_Rigs = false;
    bool m_Bots = false;
    RenderText m_Label;
    // The count last put into m_Label; -1 before the first draw.
    int32_t m_Shown = -1;
};
