// A whole items.json through the catalogue loading of a campaign that one
// expansion pack named, then every item's description, price and upgrade check.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/Campaign.h"
#include "core/Game.h"
#include "story/ItemCatalogue.h"
#include "story/LoadoutItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    Game& game = fuzz::TheGame();
    if (!fuzz::Write("DLC/FuzzPack/Songs/items.json", data, size)) return 0;
    game.m_CurrentCampaign = nullptr;
    game.m_Campaigns.resize(1);
    game.SetCurrentCampaign(game.m_Campaigns.front().get());
    Campaign& campaign = *game.m_Campaigns.front();
    campaign.m_PackFolders = {"FuzzPack"};
    campaign.m_RigClass = 3;
    LoadItems();
    for (const auto& item : campaign.m_Items) {
        // The current level always exists and the prices fit their record.
        if (item->m_Levels.empty() || item->m_PriceCount < 0 || item->m_PriceCount > 4) __builtin_trap();
        item->m_Purchased = true;
        for (int32_t level = 0; level < 5; ++level) {
            item->m_Level = level;
            (void)item->Describe(0);
            (void)item->NextPrice();
            (void)item->CanUpgrade();
        }
        for (const auto& augments : item->m_Levels)
            for (const ItemAugment& augment : augments) (void)augment.Describe();
    }
    return 0;
}
