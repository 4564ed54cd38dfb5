/*
 * Judges the race for checkpoints by what the rivals have taken: Evaluate sums their lane object
 * hits and lowers the medal with each one. The player's own hits feed only the label.
 */
#include "campaign/requirements/CheckpointRaceRequirement.h"

#include <nlohmann/json.hpp>

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

void CheckpointRaceRequirement::Init(MissionNode& mission, const nlohmann::json& object) {
    (void)mission;
    m_Count = JsonGetIntOr(object, "count", 3);
    m_Description = "Get to " + std::to_string(m_Count) + " checkpoints before any rivals";
    UseCountLabelFont(m_Label);
}

int CheckpointRaceRequirement::Evaluate(Car& rig) {
    (void)rig;
    Game* game = Game::Get();
    // Without rivals nobody can take a checkpoint, so the result is gold.
    if (!game || game->m_ComputerCars.empty()) return 2;
    int64_t taken = 0;
    for (const Car* rival : game->m_ComputerCars)
        if (rival) taken += RelaxedLoad(rival->m_LaneObjectHits);
    // No checkpoint lost gives 2, one gives 1 and two give 0.
    if (taken < 3) return static_cast<int>(2 - taken);
    const int64_t position = CurrentSongPosition();
    // The main loop's evaluation marks the failure and raises its event, once.
    if (!m_Failed && EvaluationActs()) {
        m_Failed = true;
        m_FailTime = position;
        game->TriggerDialogEvent("checkpointMissionFailed", false);
    }
    if (!m_Failed) return -1;
    // The failure is held back as -1 for four seconds (176400 samples) after the event, then
    // becomes -2.
    return position - m_FailTime < 176400 ? -1 : -2;
}

float CheckpointRaceRequirement::DrawProgress(float x, float y, Car& rig) {
    SetCountLabel(m_Label, m_Shown, RelaxedLoad(rig.m_LaneObjectHits), m_Count);
    Canvas().Text(m_Label, x, y, 1.0f);
    return 0.0f;
}

void CheckpointRaceRequirement::Reset() {
    m_Failed = false;
    m_FailTime = 0;
}
