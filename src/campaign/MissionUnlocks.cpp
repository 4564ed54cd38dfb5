/*
 * Turns the unlock strings attached to missions into changed state. ApplyUnlockKey offers a key to
 * the campaign first, then to the game's ability flags, then to the track, item, class, rig skin
 * and badge forms; a key that matches nothing gives false. ReapplyAllMissionUnlocks sends the keys
 * of medalled missions through the same function, so mission states must be loaded before it runs.
 * FindMissionUnlockingTrack goes the other way, from a song key back to a mission.
 */
#include "campaign/MissionUnlocks.h"

#include <algorithm>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "library/SongData.h"
#include "story/Customization.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The game-wide ability flag named by the key, or null.
RelaxedValue<bool>* AbilityFlag(Game& game, const std::string& key) {
    if (key == "boost") return &game.m_UnlockedBoost;
    if (key == "steering") return &game.m_UnlockedSteering;
    if (key == "passiveItems") return &game.m_UnlockedPassiveItems;
    if (key == "activeItems") return &game.m_UnlockedActiveItems;
    if (key == "shop") return &game.m_UnlockedShop;
    if (key == "hyper") return &game.m_UnlockedHyper;
    return nullptr;
}

}  // namespace

// The pointer is borrowed from the campaign's mission list, which keeps ownership.
MissionNode* FindMissionUnlockingTrack(const std::string& key) {
    const std::string wanted = "track:" + key;
    for (const auto& mission : GetCampaignMissions())
        if (mission && std::find(mission->m_Unlocks.begin(), mission->m_Unlocks.end(), wanted) != mission->m_Unlocks.end())
            return mission.get();
    return nullptr;
}

bool ApplyUnlockKey(bool reapply, std::string key, Campaign& campaign, MissionNode& mission) {
    // The campaign comes first, so a key it accepts never reaches the game-wide handling below.
    // This call is also the only use of reapply.
    if (campaign.TryApplyUnlockKey(reapply, key)) return true;
    Game* game = Game::Get();
    if (!game) return false;

    // A flag that is already set falls through, matches none of the forms below and ends as false,
    // so a repeated ability key is not reported as new.
    if (RelaxedValue<bool>* flag = AbilityFlag(*game, key); flag && !*flag) {
        *flag = true;
        if (key == "shop") game->m_HighlightUpgrades.store(true);
        return true;
    }
    if (StartsWith(key, "track:")) {
        SongData* song = FindSongByKey(key.substr(6));
        if (song && song->m_Locked) {
            song->m_Locked = false;
            return true;
        }
    }
    if (StartsWith(key, "item:")) {
        // The current campaign's catalogue, whichever campaign the key is for.
        Campaign* current = game->m_CurrentCampaign;
        LoadoutItem* item = current ? current->FindItemByName(key.substr(5)) : nullptr;
        if (item && item->m_Locked) {
            item->m_Locked = false;
            // An item that costs nothing is owned as soon as it is unlocked.
            if (!item->m_NeedsPurchase) item->m_Purchased = true;
            item->m_NewMarker = true;
            game->m_HighlightUpgrades.store(true);
            return true;
        }
    }
    if (key == "class2" || key == "class3" || key == "class4") {
        // The sixth character is the digit, so "class3" gives 3. Class 2 raises the highest
        // difficulty to 3, classes 3 and 4 raise it to 4, and std::max keeps it from dropping.
        const int32_t rigClass = key[5] - '0';
        game->m_HighestUnlockedDifficulty = std::max(game->m_HighestUnlockedDifficulty, rigClass == 2 ? 3 : 4);
        if (Campaign* current = game->m_CurrentCampaign; current && current->m_RigClassUnlocked < rigClass) {
            current->m_RigClassUnlocked = rigClass;
            current->m_RigClass = rigClass;
        }
        return true;
    }
    if (StartsWith(key, "rigskin:")) {
        const std::string name = key.substr(8);
        const int index = GetRigIndexByName(name.data(), name.size());
        // Only the seven player rigs: "None" names no skin.
        if (index >= 0 && index < 7) {
            // One bit per rig: index 3 tests and sets the value 8.
            const uint32_t bit = 1u << static_cast<uint32_t>(index);
            if (!(game->m_BadgeAndSkinMask & bit)) {
                game->m_BadgeAndSkinMask |= bit;
                return true;
            }
        }
    }
    if (StartsWith(key, "badge:")) {
        if (key.substr(6) == "BrivosRaceway") {
            bool* earned = Customization::Get().m_BrivosRacewayEarned;
            // Searches from the top tier down and marks only the highest one with a medal; a medal
            // at tier 3 sets earned[2].
            for (int tier = 3; tier >= 1; --tier)
                if (IsMedalState(mission.m_States[tier])) {
                    earned[tier - 1] = true;
                    break;
                }
        }
        return false;
    }
    return false;
}

void ReapplyAllMissionUnlocks() {
    Game* game = Game::Get();
    if (!game) return;
    for (const auto& campaign : game->m_Campaigns) {
        if (!campaign) continue;
        for (const auto& mission : GetCampaignMissions(campaign->m_Name)) {
            if (!mission || !mission->HasAnyMedal()) continue;
            for (const std::string& key : mission->m_Unlocks) ApplyUnlockKey(true, key, *campaign, *mission);
        }
    }
}
