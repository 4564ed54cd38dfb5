// Recording a finished mission race: medals, credits, bonus objectives and unlocks.
#include <cmath>
#include <mutex>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionUnlocks.h"
#include "campaign/Progress.h"
#include "core/Game.h"

namespace {

// Credits and the result counter each take the bounty times the campaign's
// multiplier, truncated toward zero.
void PayBounty(Game& game, Campaign& campaign, int32_t bounty) {
    const float paid = static_cast<float>(bounty) * campaign.CreditMultiplier();
    campaign.m_Credits = static_cast<int32_t>(static_cast<float>(campaign.m_Credits) + paid);
    game.m_CreditsEarned = static_cast<int32_t>(static_cast<float>(game.m_CreditsEarned) + paid);
}

}  // namespace

void MissionNode::AwardResult(int result, bool grantBonusUnevaluated, bool replay) {
    Game* game = Game::Get();
    if (!game || !game->m_CurrentCampaign) return;
    Campaign& campaign = *game->m_CurrentCampaign;
    const int d = campaign.m_MissionDifficulty;
    if (d < 0 || d > 3) return;
    if (m_StandardDifficultyOnly && d != 1) return;
    game->m_CreditsEarned = 0;
    if (!IsMedalState(result)) return;

    if (!m_IsEntrance && !IsMedalState(m_States[m_StandardDifficultyOnly ? 1 : d])) {
        game->m_NewlyCompletedMission.store(this);
        if (m_Name == "Mission1" && !replay) game->m_ShowNextMissionHint.store(true);
    }

    // A replay (the purchase reset) pays again the bonus objectives already
    // marked completed and marks no other: the player gets back exactly the
    // bounties earned.
    if (replay) {
        if (grantBonusUnevaluated)
            for (const auto& objective : m_OptionalRequirements)
                if (objective && objective->m_Completed && objective->m_Tier == d)
                    PayBounty(*game, campaign, objective->m_Bounty);
    } else {
        for (const auto& objective : m_OptionalRequirements) {
            if (!objective || objective->m_Completed || objective->m_Tier != d) continue;
            if (!grantBonusUnevaluated && !IsMedalState(objective->Evaluate(game->m_PlayerRigs[0]))) continue;
            objective->m_Completed = true;
            PayBounty(*game, campaign, objective->m_Bounty);
        }
    }

    const int old = m_States[d];
    int steps = 0;
    if (m_RandomTrack)
        steps = (result + 1) * (d == 2 ? 2 : d == 3 ? 3 : 1);
    else if (m_BountyForEachMedal)
        steps = result - old;
    else
        steps = IsMedalState(old) ? 0 : 1;
    if (steps > 0) {
        m_States[d] = m_BountyForEachMedal ? result : 2;
        if (d > 0) PayBounty(*game, campaign, steps * m_Bounty);
    }

    {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        for (const std::string& key : m_Unlocks)
            if (ApplyUnlockKey(false, key, campaign, *this)) game->m_PendingUnlocks.push_back(key);
        if (replay) game->m_PendingUnlocks.clear();
    }
    campaign.OnMissionAwarded(*this);
    if (!replay) SaveProgress(false);
}
