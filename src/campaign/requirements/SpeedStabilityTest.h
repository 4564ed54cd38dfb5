/*
 * Adds up the ticks spent above the speed limit over the whole run: Update raises m_Ticks, while
 * Evaluate and DrawProgress read it. Falling below the limit pauses the count without clearing it;
 * Reset does that.
 */
#pragma once
#include <cstdint>

#include "campaign/RequirementMeter.h"
#include "campaign/requirements/RequirementKind.h"
#include "campaign/requirements/StabilityTicks.h"

// Keep the speed above a threshold for 20, 30 and 40 seconds.
class SpeedStabilityTest : public RequirementKind<SpeedStabilityTest> {
public:
    void InitDefaults(MissionNode& mission) override;
    int Evaluate(Car& rig) override { (void)rig; return StabilityState(m_Ticks, m_Seconds); }
    float DrawProgress(float x, float y, Car& rig) override {
        (void)x;
        (void)y;
        (void)rig;
        DrawStability(m_Meter, m_Ticks, m_Seconds);
        return 0.0f;
    }
    void Reset() override { m_Ticks = 0; }
    void Update(Car& rig, int64_t t) override;

    float m_Threshold = 0;
    // Bronze time in seconds; silver and gold come 10 and 20 later.
    int32_t m_Seconds = 20;
    RelaxedValue<int32_t> m_Ticks = 0;
    RequirementMeter m_Meter;
};
