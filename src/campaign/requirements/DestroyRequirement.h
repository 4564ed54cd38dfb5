#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "graphics/RenderText.h"

// Destroy bots or barriers: the count for bronze, one more silver, two more gold.
class DestroyRequirement : public RequirementKind<DestroyRequirement> {
public:
    DestroyRequirement(bool barriers) { m_Barriers = barriers; }
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    int32_t Destroyed(const Car& rig) const;

    int32_t m_Count = 2;
    bool m_Barriers = false;
    RenderText m_Label;
    int32_t m_Shown = -1;
};
