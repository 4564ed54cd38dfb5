/*
 * Derives a combo threshold from the mission's rating, then has Update count a stability tick
 * whenever the rig's combo is above it.
 */
#include "campaign/requirements/DataStabilityTest.h"

#include "campaign/requirements/RequirementSupport.h"
#include "race/Car.h"

void DataStabilityTest::InitDefaults(MissionNode& mission) {
    UseMeterLabel(m_Meter.m_Label, ">TIME");
    // The clamped rating keeps this within 50 to 150; a rating of 0.5 gives 100.
    m_Threshold = SaturatingInt(ClampedRating(mission) * 100.0f + 50.0f);
    const int64_t s = m_Seconds;
    m_Description = "Have a combo of at least " + std::to_string(m_Threshold) + " for " + std::to_string(s) + " " +
                    std::to_string(s + 10) + " " + std::to_string(s + 20) + " seconds.";
}

void DataStabilityTest::Update(Car& rig, int64_t t) {
    (void)t;
    if (rig.m_Combo > CountTarget(m_Threshold)) CountStabilityTick(m_Ticks, m_Seconds);
}
