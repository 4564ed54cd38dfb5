/*
 * Fails the goal the first time the rig's speed percentage drops below the threshold read from the
 * mission's JSON. Update latches the failure with its track time, and Evaluate derives the state
 * from how long ago that was. The meter shows the margin above the threshold.
 */
#include "campaign/requirements/SpeedThresholdRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

namespace {

// The speed percentage: 100 over the pace factor.
float SpeedPercentage(const Car& rig) { return 100.0f / rig.GetSpeedFactor(); }

}  // namespace

void SpeedThresholdRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Threshold = JsonGetFloatOr(object, "speed", 0.0f);
    m_Description = "Keep speed above " + DefaultFloatText(m_Threshold) + "%";
}

void SpeedThresholdRequirement::Update(Car& rig, int64_t t) {
    if (t < 0) {
        // Before the song the rig waits at a steady speed.
        RelaxedStore(rig.m_Speed, 52.0f);
        RelaxedStore(rig.m_ScrollSpeed, 52.0f);
        // Leaving here also keeps the goal from failing before the song starts.
        return;
    }
    // A speed equal to the threshold still passes. The latch makes the dialog event fire once
    // until Reset.
    if (!(m_Threshold > SpeedPercentage(rig)) || m_Failed) return;
    m_Failed = true;
    m_FailTime = t;
    if (Game* game = Game::Get()) game->TriggerDialogEvent("speedMissionFailed", false);
}

int SpeedThresholdRequirement::Evaluate(Car& rig) {
    (void)rig;
    const int64_t position = CurrentSongPosition();
    if (position < 0) return -1;
    if (!m_Failed) return 2;
    // 176400 samples are four seconds at 44100 a second: the state stays -1 for that long after
    // the failure, then turns to -2.
    return position - m_FailTime < 176400 ? -1 : -2;
}

float SpeedThresholdRequirement::DrawProgress(float x, float y, Car& rig) {
    (void)x;
    (void)y;
    Game* game = Game::Get();
    if (!game) return 0.0f;
    RequirementMeter& meter = game->m_RequirementMeters[4];
    // With a threshold of 150, a speed of 175% gives 0.5 and 200% gives 1.
    RelaxedStore(meter.m_Value, (SpeedPercentage(rig) - m_Threshold) / 50.0f);
    Canvas().Step("speed meter", [&] { meter.Draw(*game, 1.0f); });
    return 0.0f;
}

void SpeedThresholdRequirement::Reset() {
    m_Failed = false;
    m_FailTime = 0;
}
