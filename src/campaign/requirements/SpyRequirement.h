#pragma once
#include <cstdint>

#include "campaign/requirements/RequirementKind.h"
#include "core/RelaxedValue.h"

// Follow the one bot without letting it get three seconds ahead.
class SpyRequirement : public RequirementKind<SpyRequirement> {
public:
    SpyRequirement() { m_Description = "Don't lose the bot"; }
    int Evaluate(Car& rig) override;
    float DrawProgress(float x, float y, Car& rig) override;
    void Reset() override;
    void Update(Car& rig, int64_t t) override;

    RelaxedValue<bool> m_Failed = false;
    RelaxedValue<int64_t> m_FailTime = 0;
};
