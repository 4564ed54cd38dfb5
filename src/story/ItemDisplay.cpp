/*
 * Draws one item as a card and rebuilds its texts only when something changed. SetItem merely
 * stores the pointer and raises a flag; Draw takes the flag, calls FillTexts if needed, and then
 * places the texts. Draw also compares the item's level and purchase with the values last shown,
 * so an upgrade appears without another SetItem. The status text has its own remembered code,
 * since it also depends on the rig class, which can change while the item stays the same.
 */
#include "story/ItemDisplay.h"

#include <algorithm>
#include <cctype>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutItem.h"

namespace {

// The class that caps an item's levels: the coming race's, else the campaign's highest.
int32_t CardRigClass() {
    const int32_t inUse = RigClassInEffect();
    // Values outside 1 to 4, including the -1 for no class chosen, fall through to the campaign.
    // Without a campaign the class is 1.
    if (inUse >= 1 && inUse <= 4) return inUse;
    const Game* game = Game::Get();
    const Campaign* campaign = game ? RelaxedLoad(game->m_CurrentCampaign) : nullptr;
    return campaign ? std::clamp(campaign->HighestUnlockedRigClass(), 1, 4) : 1;
}

void CardLine(float x, float y, float length, float alpha) {
    const ScreenRect a = MakeScreenRect(2, x, y, length, 0.0f);
    // Alpha is expected within 0 to 1 so that the product fits a byte: 0.4 gives 102.
    Canvas().Line(a.x, a.y, a.x + a.w, a.y, sf::Color(255, 255, 255, static_cast<uint8_t>(alpha * 255.0f)));
}

}  // namespace

void ItemDisplay::SetItem(LoadoutItem* item) {
    // The pointer must be stored before the flag. The release here pairs with the acquire in Draw,
    // so a Draw that sees the flag also sees this pointer; the other way round it could clear the
    // flag and fill in the old item's texts.
    m_Item.store(item, std::memory_order_relaxed);
    m_Stale.store(true, std::memory_order_release);
}

void ItemDisplay::FillTexts(LoadoutItem* item) {
    Game* game = Game::Get();
    FontInfo* bold = game ? &game->m_FontRajdhaniBold : nullptr;
    FontInfo* mono = game ? &game->m_FontRobotoMonoLight : nullptr;
    m_TitleText.SetFont(bold, 0.015f, 2);
    m_TitleText.SetString(item ? UpperText(item->m_Title) : "- NONE -");
    m_StatusText.SetFont(bold, 0.015f, 2);
    m_StatusText.SetColors(sf::Color(85, 255, 85), sf::Color::Transparent);
    m_ReturnText.SetFont(bold, 0.012f, 2);
    m_ReturnText.SetString("RETURN");
    m_PriceText.SetFont(bold, 0.015f, 2);
    m_AugmentCount = 0;
    // Draw compares the item with these two values to notice a change.
    m_LevelShown = item ? RelaxedLoad(item->m_Level) : -1;
    m_PurchasedShown = item && RelaxedLoad(item->m_Purchased);
    if (item) {
        // Uses the remembered purchase instead of reading the item again, so the text agrees with
        // what Draw will compare against.
        m_PriceText.SetString(m_PurchasedShown ? "PURCHASED" : std::to_string(item->m_Prices[0]) + " CREDITS");
        // A level the item does not have holds no effects: no lines.
        if (const std::vector<ItemAugment>* level = item->Level(m_LevelShown))
            for (size_t i = 0; i < level->size() && i < 3; ++i) {
                // The loop stops at three because m_AugmentLines has three entries; further
                // effects get no line.
                m_AugmentLines[i].SetFont(mono, 0.015f, 2);
                m_AugmentLines[i].SetString((*level)[i].Describe());
                ++m_AugmentCount;
            }
    } else {
        m_PriceText.SetString("");
    }
    // Draw works out no code of -3 itself, so the status text is set anew. With keepStatus, an
    // item not purchased takes over the -3 and its old text stays.
    m_StatusShown = -3;
}

void ItemDisplay::Draw(float x, float y, bool showPrice, float alpha, bool framed, bool keepStatus) {
    // Reads and clears the flag in one step, before the pointer is loaded. A SetItem that comes in
    // later raises it again and is handled by the next Draw.
    const bool stale = m_Stale.exchange(false, std::memory_order_acquire);
    LoadoutItem* item = GetItem();
    if (stale ||
        (item && (RelaxedLoad(item->m_Level) != m_LevelShown || RelaxedLoad(item->m_Purchased) != m_PurchasedShown)))
        FillTexts(item);
    Canvas().Text(m_TitleText, x + 0.028f, y, alpha);
    for (int32_t i = 0; i < m_AugmentCount; ++i)
        Canvas().Text(m_AugmentLines[i], x + 0.0425f, y + 0.029f + 0.0275f * static_cast<float>(i), alpha);
    // Subtracting the width aligns the text to the right, ending at x + 0.626.
    if (showPrice) Canvas().Text(m_PriceText, x + 0.626f - LoadoutTextWidth(m_PriceText), y + 0.106f, alpha);

    // Packs level and cap into one number so that one comparison finds a change. Level 1 with
    // class 3 and four levels gives 2 * 8 + 3 = 19, shown as "2/3". The cap is at most 4 and so
    // fits below 8, and the clamp on the level keeps the product inside the int range.
    int32_t status = -2;
    if (item) {
        if (RelaxedLoad(item->m_Purchased))
            status = std::clamp(RelaxedLoad(item->m_Level) + 1, 0, 1 << 20) * 8 +
                     std::min<int32_t>(CardRigClass(), static_cast<int32_t>(item->m_Levels.size()));
        else
            status = keepStatus ? m_StatusShown : -1;
    }
    if (status != m_StatusShown) {
        m_StatusShown = status;
        if (status == -2)
            m_StatusText.SetString("");
        else if (status == -1)
            m_StatusText.SetString("NOT PURCHASED");
        else if (status >= 0)
            m_StatusText.SetString(std::to_string(status / 8) + "/" + std::to_string(status % 8));
    }
    // Follows the title, which starts at x + 0.028, with a gap of 0.02.
    Canvas().Text(m_StatusText, x + 0.048f + LoadoutTextWidth(m_TitleText), y, alpha);

    if (!framed) return;
    Canvas().Text(m_ReturnText, x + 0.626f - LoadoutTextWidth(m_ReturnText), y + 0.084f, alpha);
    CardLine(x + 0.028f, y + 0.139f, 0.643f, alpha);
    // This box frames the price and the two below are small squares to its right, ending at x +
    // 0.671 like the line above.
    OutlineLoadoutRect({x + 0.4725f, y + 0.073f, 0.165f, 0.0583f}, alpha);
    OutlineLoadoutRect({x + 0.646f, y + 0.073f, 0.025f, 0.025f}, alpha);
    OutlineLoadoutRect({x + 0.646f, y + 0.106f, 0.025f, 0.025f}, alpha);
}
