/*
 * Implements the campaign's base behaviour: credits, copying player 1's rig into the saved
 * loadout, the mission start sound and the two options-screen resets. Both resets run between the
 * same two helpers, which save before the first change and again after the last, and both share
 * the clearing of rigs and pending unlocks. ResetProgress returns missions and items to their
 * starting values, while ResetPurchases keeps item locks and replays the stored mission results to
 * rebuild the credits.
 */
#include "campaign/Campaign.h"

#include <algorithm>
#include <mutex>

#include "audio/Instrument.h"
#include "audio/PlayInstrument.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "race/Car.h"
#include "story/LoadoutItem.h"

// Constructor and destructor are defined here because m_Items owns LoadoutItem objects, which the
// header only forward-declares; destroying them needs the full type.
Campaign::Campaign() = default;
Campaign::~Campaign() = default;

LoadoutItem* Campaign::FindItemByName(const std::string& name) const {
    for (const auto& item : m_Items)
        if (item && item->m_Name == name) return item.get();
    return nullptr;
}

int32_t Campaign::StartingCredits() const { return 50; }

// Goes through the virtual StartingCredits, so a campaign that overrides only the amount also
// changes what both resets give.
void Campaign::InitCredits() { m_Credits = StartingCredits(); }

void Campaign::CaptureRigState() {
    Game* game = Game::Get();
    if (!game) return;
    const Car& rig = game->m_PlayerCars[0];
    std::copy(std::begin(rig.m_StatPoints), std::end(rig.m_StatPoints), m_StatAllocations);
    // Copies pointers, not items: m_Loadout owns nothing and its entries are valid only while the
    // items live.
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
            // PlayInstrument takes the address of a pointer, so the raw pointer needs a local
            // variable to stand in.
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

// Both players' rigs unequipped and unallocated, the campaign's allocations
// cleared and no unlock left to announce.
void ClearRigsAndAnnouncements(Campaign& campaign) {
    std::fill(std::begin(campaign.m_StatAllocations), std::end(campaign.m_StatAllocations), 0);
    Game* game = Game::Get();
    if (!game) return;
    for (Car& rig : game->m_PlayerCars) {
        std::fill(std::begin(rig.m_EquippedItems), std::end(rig.m_EquippedItems), nullptr);
        std::fill(std::begin(rig.m_StatPoints), std::end(rig.m_StatPoints), 0);
    }
    // The lock covers only the pending unlocks; the rigs above are cleared before it is taken.
    std::lock_guard<std::mutex> lock(game->m_ShopMutex);
    game->m_PendingUnlocks.clear();
}
}  // namespace

void Campaign::ResetProgress() {
    BeginCampaignReset(*this);
    for (const auto& mission : GetCampaignMissions(m_Name)) {
        if (!mission) continue;
        // -1 marks a tier without a result, so 0 remains usable as a real one.
        std::fill(std::begin(mission->m_States), std::end(mission->m_States), -1);
        for (const auto& objective : mission->m_OptionalRequirements)
            if (objective) objective->m_Completed = false;
        std::fill(std::begin(mission->m_Attempts), std::end(mission->m_Attempts), 0);
        std::fill(std::begin(mission->m_Successes), std::end(mission->m_Successes), 0);
        std::fill(std::begin(mission->m_Failures), std::end(mission->m_Failures), 0);
        const int32_t ranks[4] = {0, 100, 300, 500};
        std::copy(std::begin(ranks), std::end(ranks), mission->m_Ranks);
    }
    ResetSelectedMissionIndices();
    Game* game = Game::Get();
    // These unlock flags live in Game rather than in the campaign, so resetting a campaign of
    // another name leaves them alone.
    if (game && m_Name == "Default") {
        game->m_UnlockedBoost = game->m_UnlockedSteering = game->m_UnlockedHyper = false;
        game->m_UnlockedShop = game->m_UnlockedPassiveItems = game->m_UnlockedActiveItems = false;
    }
    for (const auto& item : m_Items) {
        if (!item) continue;
        item->m_Locked = true;
        item->m_Purchased = false;
        item->m_Level = 0;
        item->m_NewMarker = false;
    }
    ClearRigsAndAnnouncements(*this);
    InitCredits();
    m_StatPointsBought = 0;
    m_Started = false;
    m_RigClassUnlocked = 1;
    m_RigClass = -1;
    EndCampaignReset();
}

void Campaign::ResetPurchases() {
    BeginCampaignReset(*this);
    for (const auto& item : m_Items) {
        if (!item) continue;
        // An unlocked item that needs no purchase was never bought: it stays owned.
        item->m_Purchased = !item->m_Locked && !item->m_NeedsPurchase;
        item->m_Level = 0;
        item->m_NewMarker = false;
    }
    ClearRigsAndAnnouncements(*this);
    // Must come before the replay below, since setting the credits afterwards would wipe out what
    // the results paid.
    InitCredits();
    m_StatPointsBought = 0;
    // Every result paid again, without saving or announcing.
    for (const auto& mission : GetCampaignMissions(m_Name)) {
        if (!mission) continue;
        bool bonus = false;
        for (const auto& objective : mission->m_OptionalRequirements) bonus = bonus || (objective && objective->m_Completed);
        // Tier 0 is not replayed and keeps its state. With states {-1, 2, 0, -1}, the calls for
        // tiers 1, 2 and 3 pass 2, 0 and -1.
        for (int tier = 1; tier <= 3; ++tier) {
            m_MissionDifficulty = tier;
            // The result is read before its slot is cleared, so AwardResult receives the old value
            // while the tier stands as unplayed. A standard-only mission reads slot 1 at each
            // tier, so tiers 2 and 3 see what the earlier calls left there.
            const int result = mission->m_StandardDifficultyOnly ? mission->m_States[1] : mission->m_States[tier];
            mission->m_States[tier] = -1;
            mission->AwardResult(result, bonus, true);
        }
    }
    EndCampaignReset();
}
