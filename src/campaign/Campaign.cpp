#include "campaign/Campaign.h"

#include <algorithm>

#include "audio/Instrument.h"
#include "audio/PlayInstrument.h"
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

int32_t Campaign::StartingCredits() const { return 50; }

void Campaign::InitCredits() { m_Credits = StartingCredits(); }

void Campaign::CaptureRigState() {
    Game* game = Game::Get();
    if (!game) return;
    const Car& rig = game->m_PlayerCars[0];
    std::copy(std::begin(rig.m_StatPoints), std::end(rig.m_StatPoints), m_StatAllocations);
    std::copy(std::begin(rig.m_EquippedItems), std::end(rig.m_EquippedItems), m_Loadout);
}

void Campaign::WriteProgress(nlohmann::json& object) { (void)object; }

void Campaign::ReadProgress(const nlohmann::json& object) {
    (void)object;
    m_ProgressRead = true;
}

void Campaign::PlayMissionStartSound() {
    Game* game = Game::Get();
    if (!game) return;
    for (const auto& instrument : game->m_InterfaceInstruments)
        if (instrument && instrument->m_SampleFile == "sfxUiSongChosen.wav") {
            Instrument* chosen = instrument.get();
            PlayInstrument(&chosen, 0, 1.0f, 0, false);
            return;
        }
}

namespace {
// Current, announced and backed up before a reset changes anything.
void BeginCampaignReset(Campaign& campaign) {
    Game* game = Game::Get();
    if (game) {
        game->SetCurrentCampaign(&campaign);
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
    InitCredits();
    m_Started = false;
    m_RigClass = -1;
    EndCampaignReset();
}

void Campaign::ResetPurchases() {
    BeginCampaignReset(*this);
    ClearPurchases(*this);
    InitCredits();
    EndCampaignReset();
}
