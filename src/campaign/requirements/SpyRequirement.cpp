/*
 * Measures how far the single computer car is ahead of the rig and fails the goal once the lead
 * passes three seconds. Update feeds the shared meter and latches the failure, which Evaluate
 * reads until Reset.
 */
#include "campaign/requirements/SpyRequirement.h"

#include "campaign/requirements/RequirementSupport.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "race/Car.h"

namespace {

// Three seconds of lead lose the bot.
constexpr int64_t kLostLead = 132300;

}  // namespace

void SpyRequirement::Update(Car& rig, int64_t t) {
    Game* game = Game::Get();
    if (!game) return;
    int64_t lead = 0;
    // With no bot, or more than one, the lead stays 0 and the goal cannot fail.
    if (game->m_ComputerCars.size() == 1 && game->m_ComputerCars.front())
        lead = game->m_ComputerCars.front()->ToCarTime(t) - t;
    // A lead of 66150 samples, 1.5 seconds, gives 0.5; the meter reaches 1 at the losing lead.
    RelaxedStore(game->m_RequirementMeters[3].m_Value, static_cast<float>(lead) / static_cast<float>(kLostLead));
    // A rig that has finished can no longer lose the bot.
    if (lead > kLostLead && !m_Failed && !rig.m_Finished) {
        m_Failed = true;
        m_FailTime = t;
        game->TriggerDialogEvent("spyMissionFailed", false);
    }
}

int SpyRequirement::Evaluate(Car& rig) {
    (void)rig;
    if (!m_Failed) return 2;
    // Open for four seconds (176400 samples) after the loss, then -2.
    return CurrentSongPosition() - m_FailTime < 176400 ? -1 : -2;
}

float SpyRequirement::DrawProgress(float x, float y, Car& rig) {
    (void)x;
    (void)y;
    (void)rig;
    if (Game* game = Game::Get())
        Canvas().Step("following distance meter", [game] { game->m_RequirementMeters[3].Draw(*game, 1.0f); });
    return 0.0f;
}

void SpyRequirement::Reset() {
    m_Failed = false;
    m_FailTime = 0;
}
