/*
 * Counts ticks with the speed above a limit set from the mission's rating; the shared stability
 * functions turn the count into states.
 */
#include "campaign/requirements/SpeedStabilityTest.h"

#include "campaign/requirements/RequirementSupport.h"
#include "race/Car.h"

void SpeedStabilityTest::InitDefaults(MissionNode& mission) {
    UseMeterLabel(m_Meter.m_Label, ">TIME");
    // A rating of 0.5 gives a limit of 85, which the text shows as 185%.
    m_Threshold = ClampedRating(mission) * 130.0f + 20.0f;
    const int64_t s = m_Seconds;
    m_Description = "Keep your speed above " + DefaultFloatText(m_Threshold + 100.0f) + "% for " + std::to_string(s) +
                    " " + std::to_string(s + 10) + " " + std::to_string(s + 20) + " seconds.";
}

void SpeedStabilityTest::Update(Car& rig, int64_t t) {
    (void)t;
    if (rig.m_Speed > m_Threshold) CountStabilityTick(m_Ticks, m_Seconds);
}
