#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"
#include "graphics/RenderText.h"

// Miss fewer notes (or lanes) than a count.
class MissFewerThanRequirement : public RequirementKind<MissFewerThanRequirement> {
public:
    void InitDefaults(MissionNode& mission) override;
    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    void Reset() override { m_LastAnnouncedMedal = 2; }

    // Misses of the kind counted: lanes, or notes and bad judgements.
    int32_t Misses(const Car& rig) const;
    void SetDescription();

    int32_t m_NoteType = 0;
    int32_t m_ShownMisses = -1;
    // Written by the main loop's evaluation only.
    RelaxedValue<int32_t> m_LastAnnouncedMedal = 2;
    int32_t m_Count = 0;
    RenderText m_Label;
};
