#pragma once
#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"

// Reach a top speed, or one while drafting behind rivals.
class TopSpeedRequirement : public RequirementKind<TopSpeedRequirement> {
public:
    TopSpeedRequirement(bool drafting) { m_Drafting = drafting; }

    void Init(MissionNode& mission, const nlohmann::json& object) override;
    int Evaluate(Car& rig) override;
    void Reset() override { m_Reached = false; }
    void Update(Car& rig, int64_t t) override;

    // The rig's top speed as a percentage (the drafting one when drafting).
    float ReachedPercentage(const Car& rig) const;

    RelaxedValue<bool> m_Reached = false;
    // A share of 100 % (1.5 is 150 %).
    float m_Speed = 0.0f;
    bool m_Drafting = false;
};
