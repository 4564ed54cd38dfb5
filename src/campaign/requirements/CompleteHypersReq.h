/*
 * Declares the hyper drift objective, which keeps its target beside the label it draws.
 */
#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "graphics/RenderText.h"

// Complete a number of hyper drifts.
class CompleteHypersReq : public RequirementKind<CompleteHypersReq> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;

    int32_t m_Count = 2;
    RenderText m_Label;
    // The count last put into m_Label, compared to skip needless rebuilds.
    int32_t m_Shown = -1;
};
