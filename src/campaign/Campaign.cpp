#include "campaign/Campaign.h"

#include "campaign/Progress.h"
#include "core/Game.h"
#include "story/LoadoutItem.h"

Campaign::Campaign() = default;
Campaign::~Campaign() = default;

LoadoutItem* Campaign::FindItemByName(const std::string& name) const {
    for (const auto& item : m_Items)
        if (item && item->m_Name == name) return item.get();
    return nullptr;
}

void Campaign::Initialize() { m_Credits = m_StartingCredits; }

void Campaign::CaptureGameState() {}

bool Campaign::IsShopAlwaysOpen() const { return false; }

namespace {
// Current, announced and backed up before a reset changes anything.
void BeginCampaignReset(Campaign& campaign) {
    Game* game = Game::Get();
    if (game) {
        game->m_CurrentCampaign = &campaign;
        game->PostScreenMessage("making save backup...", true);
    }
    SaveProgress(true);
}

void EndCampaignReset() {
    SaveProgress(false);
    if (Game* game = Game::Get()) game->PostScreenMessage("done", true);
}

void ClearPurchases(Campaign& campaign) {
    for (const auto& item : campaign.m_Items) {
        if (!item) continue;
        item->m_Purchased = false;
        item->m_Level = 0;
    }
}
}  // namespace

void Campaign::ResetProgress() {
    BeginCampaignReset(*this);
    ClearPurchases(*this);
    m_Credits = m_StartingCredits;
    m_Started = false;
    m_RigTier = -1;
    EndCampaignReset();
}

void Campaign::ResetPurchases() {
    BeginCampaignReset(*this);
    ClearPurchases(*this);
    m_Credits = m_StartingCredits;
    EndCampaignReset();
}
