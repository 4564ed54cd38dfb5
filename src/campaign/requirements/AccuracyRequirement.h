#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"
#include "graphics/RenderText.h"

// Hit notes with an accuracy.
class AccuracyRequirement : public RequirementKind<AccuracyRequirement> {
public:
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    float DrawMedals(float x, float y, Car& rig) override;
    void Reset() override { m_LastAnnouncedMedal = -2; }
    std::string ResultText(Car& rig) const override;

    // bronze from the rating, silver and gold from bronze, and the labels.
    void SetBronze(int32_t bronze);

    int32_t m_Bronze = 0;
    int32_t m_Silver = 0;
    int32_t m_Gold = 0;
    // Written by the main loop's evaluation only.
    RelaxedValue<int32_t> m_LastAnnouncedMedal = -2;
    RenderText m_Labels[3];
};
