/*
 * Runs one loadout row, in which the player browses a slot's items and equips, buys or upgrades
 * one. Browsing input from keys, pad and mouse moves m_Highlighted through Cycle or
 * SetHighlighted, while the rig's own slot is written only in Equip. Activate equips at once or
 * goes on to AskPurchase, whose answer returns to OnPurchaseAnswer to take the credits, save and
 * equip. DrawRow reads the highlighted and equipped items anew on each draw, through relaxed
 * atomic access. Init has to come first, since it supplies the rig and slot that the rest depends
 * on.
 */
#include "story/EquipmentMenuItem.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "campaign/Campaign.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "library/SongSelectionAssets.h"
#include "race/Car.h"
#include "story/ItemCatalogue.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutItem.h"
#include "story/LoadoutSounds.h"
#include "story/LoadoutUI.h"
#include "ui/Menu.h"

namespace {

// Null counts as not purchased, so callers that treat "no item" differently have to test for it
// themselves.
bool IsPurchased(const LoadoutItem* item) { return item && RelaxedLoad(item->m_Purchased); }


const KeyBinding kEquipConfirmKey{sf::Keyboard::Return};

}  // namespace

// Leaves m_Owner alone. While that is null, speech uses player 0, AskPurchase refuses and DrawRow
// shows no prompt.
void EquipmentMenuItem::Init(Menu* menu, Car* rig, int slot) {
    MenuItem::Init(menu, " ", "", nullptr, nullptr);
    m_Rig = rig;
    m_Slot = slot;
    // Equipped() reads m_Rig and m_Slot, so both are set before this.
    LoadoutItem* equipped = Equipped();
    m_Card.m_Parent = this;
    m_Card.SetItem(equipped);
    // Stored directly, so setting up the row neither speaks nor clears the item's new marker.
    m_Highlighted = equipped;
    Game* game = Game::Get();
    FontInfo* bold = game ? &game->m_FontRajdhaniBold : nullptr;
    m_Caption.SetFont(bold, 0.02f, 2);
    m_Caption.SetString(UpperText(ItemSlotName(slot)) + " ITEM");
    m_PriceText.SetFont(bold, LineHeight() * 0.5f, 2);
    m_PriceText.SetString("PURCHASE");
    m_EquipText.SetFont(bold, LineHeight() * 0.5f, 2);
    m_EquipText.SetString("EQUIP");
    const float side = LineHeight() * 0.5f;
    m_PurchasePrompt.SetLayout({0.0f, 0.0f, side, side}, 2, kEquipConfirmKey, -1, 2);
    m_EquipPrompt.SetLayout({0.0f, 0.0f, side, side}, 2, kEquipConfirmKey, -1, 2);
    // No real key is negative, so the next RefreshPriceText is sure to replace the placeholder
    // text.
    m_PriceKey = -1;
}

// Null covers an empty slot as well as a missing rig or a slot outside 0..3.
LoadoutItem* EquipmentMenuItem::Equipped() const {
    if (!m_Rig || m_Slot < 0 || m_Slot > 3) return nullptr;
    return RelaxedLoad(m_Rig->m_EquippedItems[m_Slot]);
}

int32_t EquipmentMenuItem::UnlockedCount() const {
    const Campaign* campaign = LoadoutCampaign();
    if (!campaign) return 0;
    int32_t n = 0;
    for (const auto& item : campaign->m_Items)
        if (item && !item->m_Locked && item->m_Slot == m_Slot) ++n;
    return n;
}

// Uses the same filter as UnlockedCount, so valid indices run from 0 to that count minus 1;
// anything else gives null. The countdown stands last in the condition so that only matching items
// use up the index.
LoadoutItem* EquipmentMenuItem::UnlockedAt(int32_t index) const {
    const Campaign* campaign = LoadoutCampaign();
    if (!campaign || index < 0) return nullptr;
    for (const auto& item : campaign->m_Items)
        if (item && !item->m_Locked && item->m_Slot == m_Slot && index-- == 0) return item.get();
    return nullptr;
}

void EquipmentMenuItem::Equip(LoadoutItem* item) {
    if (m_Rig && m_Slot >= 0 && m_Slot <= 3) RelaxedStore(m_Rig->m_EquippedItems[m_Slot], item);
}

// Bypasses SetHighlighted, so the item's new marker stays as well.
void EquipmentMenuItem::HighlightEquipped() { m_Highlighted = Equipped(); }

// Walks the whole catalogue from the highlighted item, skipping locked items and those of other
// slots, until it meets a match or the "no item" position. That position ends every walk, so a
// slot with nothing unlocked cannot loop forever.
void EquipmentMenuItem::Cycle(bool backward) {
    const Campaign* campaign = LoadoutCampaign();
    LoadoutItem* result = nullptr;
    if (campaign) {
        const std::vector<std::unique_ptr<LoadoutItem>>& list = campaign->m_Items;
        const int64_t n = static_cast<int64_t>(list.size());
        const LoadoutItem* highlighted = Highlighted();
        // -1 stands for "no item" and is also the start when the highlighted item isn't found.
        int64_t b = -1;
        for (int64_t i = 0; highlighted && i < n; ++i)
            if (list[static_cast<size_t>(i)].get() == highlighted && highlighted->m_Slot == m_Slot) {
                b = i;
                break;
            }
        // Catalogue order with "no item" between the last entry and the first.
        while (true) {
            b += backward ? -1 : 1;
            // Stepping back from "no item" wraps to the last entry: with 3 items, -1 becomes -2
            // and then 2. With an empty list it becomes -1 again, which the next test ends on.
            if (b == -2) b = n - 1;
            if (b == -1 || b == n) {
                result = nullptr;
                break;
            }
            LoadoutItem* item = list[static_cast<size_t>(b)].get();
            if (item && !item->m_Locked && item->m_Slot == m_Slot) {
                result = item;
                break;
            }
        }
    }
    SetHighlighted(result);
    PlaySettingAdjustSound();
}

void EquipmentMenuItem::SetHighlighted(LoadoutItem* item) {
    // Stored before speaking, because HintText reads the highlight back.
    m_Highlighted = item;
    if (item) RelaxedStore(item->m_NewMarker, false);
    const int player = m_Owner ? m_Owner->m_Player : 0;
    SayInterrupting((item ? "selected " + item->Describe(player) : std::string("no item selected. ")) + HintText());
}

// Follows the choices Activate makes, so the spoken hint matches what confirm will do. An empty
// result means there is no action to announce.
std::string EquipmentMenuItem::HintText() const {
    const LoadoutItem* h = Highlighted();
    const LoadoutItem* e = Equipped();
    if (!h) return e ? "press [confirmbutton] to equip nothing. " : "";
    if (h == e && h->CanUpgrade()) {
        // m_Level counts from 0 but is spoken from 1, so an item at m_Level 0 is offered "level
        // 2".
        if (h->m_Level >= 0 && h->m_Level <= 2)
            return "press [confirmbutton] to upgrade this item to level " + std::to_string(h->m_Level + 2) + " for " +
                   std::to_string(h->NextPrice()) + " credits. ";
        return "";
    }
    if (!h->m_Purchased)
        return "press [confirmbutton] to purchase this item for " + std::to_string(h->NextPrice()) + " credits. ";
    return "press [confirmbutton] to equip this item. ";
}

std::string EquipmentMenuItem::GetNarrationText() const {
    const LoadoutItem* h = Highlighted();
    const int player = m_Owner ? m_Owner->m_Player : 0;
    // The spoken total adds one for the "no item" entry.
    return ItemSlotName(m_Slot) + " item selection. " +
           (h ? "selected: " + h->Describe(player) : std::string("nothing selected. ")) + HintText() +
           "press left and right to select other items. " + std::to_string(1 + UnlockedCount()) + " entries. ";
}

// Owned items, and "no item", are equipped if they aren't already. What remains is an unowned
// item, to be bought, or the equipped one, to be upgraded; both go to AskPurchase. An owned item
// must therefore be equipped before it can be upgraded here.
void EquipmentMenuItem::Activate() {
    LoadoutItem* h = Highlighted();
    LoadoutItem* e = Equipped();
    if ((!h || h->m_Purchased) && h != e) {
        Equip(h);
        if (h)
            Logger::Get() << "LOADOUT: equip item: " << h->m_Name << " " << h->m_Title << "\n";
        else
            Logger::Get() << "LOADOUT: equip item: none\n";
        SayInterrupting(h ? "equipped. " : "unequipped. ");
        PlayMenuSelectionSound();
        return;
    }
    if (!h) return;
    AskPurchase();
}

// Only checks and asks; nothing is charged until OnPurchaseAnswer gets a yes.
void EquipmentMenuItem::AskPurchase() {
    LoadoutItem* h = Highlighted();
    if (!h) return;
    // Only player 1 buys.
    if (!m_Owner || m_Owner->m_Player != 0) {
        PlayRefusalSound();
        return;
    }
    if (h->m_Purchased && !h->CanUpgrade()) return;
    Game* game = Game::Get();
    int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    const int32_t price = h->NextPrice();
    if (!credits || *credits < price) {
        PlayRefusalSound();
        SayInterrupting("not enough credits. ");
        return;
    }
    // Levels are indices into m_Levels, so with 4 levels an item at m_Level 3 has no next one.
    if (h->m_Purchased && int64_t{h->m_Level} >= static_cast<int64_t>(h->m_Levels.size()) - 1) {
        SayInterrupting("item already at maximum level. ");
        return;
    }
    // The callback keeps a bare this, so the row has to outlive the open question.
    m_Owner->m_AskYesNo.Ask(std::string(h->m_Purchased ? "UPGRADE FOR " : "PURCHASE FOR ") + std::to_string(price) +
                                " CREDITS?",
                            [this](bool yes) { OnPurchaseAnswer(yes); }, true);
}

// Works on whatever is highlighted when the answer arrives, and a yes does nothing if no item or
// credit balance is found then.
void EquipmentMenuItem::OnPurchaseAnswer(bool yes) {
    if (!yes) {
        PlayMenuSelectionSound();
        return;
    }
    LoadoutItem* h = Highlighted();
    Game* game = Game::Get();
    int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    if (!h || !credits) return;
    // Read before the level or the purchased flag changes, so it is the price of the step being
    // bought.
    const int32_t price = h->NextPrice();
    // Charged ahead of both branches, so the new balance is already in place when either calls
    // SaveProgress.
    RelaxedStore(*credits, *credits - price);
    if (h->m_Purchased) {
        RelaxedStore(h->m_Level, h->m_Level + 1);
        SaveProgress(false);
        PlayPurchaseSound();
        Equip(h);
        SayInterrupting("upgraded. ");
        Logger::Get() << "LOADOUT: upgraded item: " << h->m_Name << " " << h->m_Title << "\n";
        return;
    }
    // A first purchase sets only the flag and leaves m_Level as it was.
    RelaxedStore(h->m_Purchased, true);
    SaveProgress(false);
    PlayPurchaseSound();
    Logger::Get() << "LOADOUT: purchased item: " << h->m_Name << " " << h->m_Title << "\n";
    Equip(h);
    SayInterrupting("purchased and equipped. ");
}

bool EquipmentMenuItem::OnKeyPressed(int key) {
    if (key == sf::Keyboard::A || key == sf::Keyboard::Left) Cycle(true);
    if (key == sf::Keyboard::D || key == sf::Keyboard::Right) Cycle(false);
    if (key == sf::Keyboard::Return) Activate();
    if (key == sf::Keyboard::Tab)
        if (Campaign* campaign = LoadoutCampaign(); campaign && campaign->OwnsLoadoutSlotAction())
            campaign->LoadoutSlotAction(m_Slot);
    return false;
}

bool EquipmentMenuItem::OnAction(const ControllerEvent& event) {
    // Skipping releases makes one push of a button act once.
    if (event.released) return false;
    if (event.button == 2) Activate();
    if (event.button == 10 || event.button == 16) Cycle(true);
    if (event.button == 11 || event.button == 17) Cycle(false);
    if (event.button == 6)
        if (Campaign* campaign = LoadoutCampaign(); campaign && campaign->OwnsLoadoutSlotAction())
            campaign->LoadoutSlotAction(m_Slot);
    return false;
}

bool EquipmentMenuItem::IsMouseOverPrompt() const {
    if (!m_Hovered) return false;
    float mx = 0.0f, my = 0.0f;
    if (!LoadoutMouse(mx, my)) return false;
    const ScreenRect r = GetRect();
    // The band spans the row's full width from 0.113 to 0.150 below its top, directly above the
    // band of dots.
    return mx >= r.x && mx <= r.x + r.w && my >= r.y + 0.113f && my <= r.y + 0.113f + 0.037f;
}

// Tries the prompt band first, then the dots, and treats a click elsewhere as a step back or
// forward.
bool EquipmentMenuItem::OnMouseReleased() {
    if (IsMouseOverPrompt()) {
        Activate();
        return false;
    }
    float mx = 0.0f, my = 0.0f;
    if (!LoadoutMouse(mx, my)) return false;
    const ScreenRect r = GetRect();
    if (m_Hovered && mx >= r.x && mx <= r.x + r.w && my >= r.y + 0.15f && my <= r.y + 0.15f + 0.037f) {
        const int32_t n = 1 + UnlockedCount();
        // Has to match the layout in DrawDots. With 4 entries, w is 3 * 0.015 + 4 * 0.02 = 0.125.
        const float w = static_cast<float>(n - 1) * m_DotGap + static_cast<float>(n) * m_DotDiameter;
        const float left = r.x + 0.3165f - w / 2.0f;
        if (mx >= left && mx <= left + w) {
            // The right edge itself belongs to the last dot.
            const int32_t d = std::min(static_cast<int32_t>(std::floor((mx - left) / w * static_cast<float>(n))), n - 1);
            SetHighlighted(d <= 0 ? nullptr : UnlockedAt(d - 1));
        }
        // Leaves even when no dot was hit, so a click beside the dots doesn't reach Cycle below.
        return false;
    }
    // The left half of the row steps back, the right half forward.
    Cycle(mx < r.x + r.w / 2.0f);
    return false;
}

ScreenRect EquipmentMenuItem::GetBounds(float x, float y) { return {x, y, 0.63f, 0.195f}; }

// Packs the kind of line and the price into one number, so the text is rebuilt only when either
// changes. Bits from 40 up hold the kind, 1 for purchase and 2 for upgrade, and the price sits
// below them; this relies on prices not being negative. An upgrade for 500 is (2 << 40) + 500, and
// shifting right by 40 gives back 2.
void EquipmentMenuItem::RefreshPriceText(LoadoutItem* h) {
    // Which line it is: none, purchase, or upgrade, with the price.
    int64_t key = 0;
    if (h && !IsPurchased(h) && h->m_NeedsPurchase)
        key = (int64_t{1} << 40) + h->NextPrice();
    else if (h && (IsPurchased(h) ? RelaxedLoad(h->m_Level) : -1) + 1 != static_cast<int32_t>(h->m_Levels.size()) &&
             h->CanUpgrade())
        key = (int64_t{2} << 40) + h->NextPrice();
    if (key == m_PriceKey) return;
    m_PriceKey = key;
    m_HasPrice = key != 0;
    if (key == 0)
        m_PriceText.SetString("");
    else
        m_PriceText.SetString(std::string((key >> 40) == 1 ? "PURCHASE (" : "UPGRADE (") +
                              std::to_string(h->NextPrice()) + " CREDITS)");
}

// Draws one dot per entry, the first standing for "no item". A yellow ring marks the equipped
// entry and an inner dot the highlighted one.
void EquipmentMenuItem::DrawDots(float x, float y, float pulse) {
    const WindowMetrics m = CurrentWindowMetrics();
    const float H = m.H;
    const int32_t n = 1 + UnlockedCount();
    const float w = static_cast<float>(n - 1) * m_DotGap + static_cast<float>(n) * m_DotDiameter;
    const float left = x + 0.3165f - w / 2.0f;
    const LoadoutItem* equipped = Equipped();
    const LoadoutItem* highlighted = Highlighted();
    const float radius = m_DotDiameter / 2.0f;
    for (int32_t i = 0; i < n; ++i) {
        const LoadoutItem* entry = i == 0 ? nullptr : UnlockedAt(i - 1);
        // Centres are one diameter plus one gap apart, 0.035 with the default sizes.
        const float cx = left + static_cast<float>(i) * (m_DotDiameter + m_DotGap) + radius;
        const float cy = y + 0.159f + radius;
        const ScreenRect centre = MakeScreenRect(2, cx, cy, 0.0f, 0.0f);
        // With nothing equipped both pointers are null, so the "no item" dot gets the yellow ring.
        const bool isEquipped = entry == equipped;
        const float alpha = entry && RelaxedLoad(entry->m_NewMarker) ? pulse * pulse : pulse;
        const float outline = (isEquipped ? 0.003f : 0.001f) * H;
        // SFML draws a positive outline outside the radius, so the radius shrinks by that much and
        // thick and thin rings end up the same overall size.
        m_Dot.setRadius(radius * H - outline);
        m_Dot.setOrigin(radius * H - outline, radius * H - outline);
        m_Dot.setPosition(centre.x, centre.y);
        m_Dot.setFillColor(sf::Color::Black);
        m_Dot.setOutlineThickness(outline);
        m_Dot.setOutlineColor(isEquipped ? sf::Color(255, 255, 0) : sf::Color::White);
        Canvas().Shape(m_Dot, alpha);
        if (entry == highlighted) {
            m_InnerDot.setRadius(0.005f * H);
            m_InnerDot.setOrigin(0.005f * H, 0.005f * H);
            m_InnerDot.setPosition(centre.x, centre.y);
            m_InnerDot.setFillColor(isEquipped ? sf::Color(255, 255, 0) : sf::Color::White);
            Canvas().Shape(m_InnerDot, alpha);
        }
    }
}

// Returns the height the row takes up: 0 when hidden, 0.125 when not selected, and 0.197 when
// selected, with the prompt and dots included.
float EquipmentMenuItem::DrawRow(float x, float y) {
    if (m_Hidden.load(std::memory_order_relaxed)) return 0.0f;
    const bool selected = IsSelected();
    const float a = selected ? 1.0f : 0.5f;
    const float pulse = LoadoutPulse();
    LoadoutItem* h = Highlighted();
    Canvas().Text(m_Caption, x + 0.025f, y, h && RelaxedLoad(h->m_NewMarker) ? pulse : 1.0f);
    // The card follows the highlight here, on the drawing side, and is given the item only when it
    // changes.
    if (h != m_Card.GetItem()) m_Card.SetItem(h);
    const float cardY = y + 1.5f * m_Caption.m_SizeFactor;
    m_Card.Draw(x, cardY, false, h && !IsPurchased(h) ? 0.5f : a, false, false);
    DrawLoadoutArrow(g_RightArrowGrayImage, x, cardY - 0.002f, a);
    if (!selected) return 0.125f;

    // Has to run before m_HasPrice is read below.
    RefreshPriceText(h);
    const LoadoutItem* e = Equipped();
    bool prompted = false;
    if (m_Owner && m_Owner->m_Player == 0) {
        const float lineY = y + 0.125f;
        ButtonPrompt* prompt = nullptr;
        RenderText* text = nullptr;
        // The same test as in Activate, so the equip prompt shows exactly when confirm would
        // equip.
        if (h != e && (!h || IsPurchased(h))) {
            prompt = &m_EquipPrompt;
            text = &m_EquipText;
        } else if (m_HasPrice) {
            prompt = &m_PurchasePrompt;
            text = &m_PriceText;
        }
        if (prompt) {
            const float side = LineHeight() * 0.5f;
            // Laid out from the right edge: the button ends at x + 0.608 and the text ends 0.02 to
            // its left, whatever its width.
            const float promptX = x + 0.608f - side;
            prompt->SetLayout({promptX, lineY, side, side}, 2, kEquipConfirmKey, -1, 2);
            // The lambda copies a pointer to a member of this row, so it doesn't depend on
            // DrawRow's locals.
            Canvas().Step("loadout prompt", [prompt] { prompt->Draw(1.0f); });
            Canvas().Text(*text, promptX - 0.02f - LoadoutTextWidth(*text), lineY, 1.0f);
            prompted = true;
        }
    }
    DrawLoadoutArrow(g_LeftArrowYellowImage, x, y + 0.062f, pulse);
    DrawLoadoutArrow(g_RightArrowYellowImage, x + 0.608f, y + 0.062f, pulse);
    DrawDots(x, y, pulse);
    if (prompted && IsMouseOverPrompt()) OutlineLoadoutRect({x, y + 0.113f, 0.63f, 0.037f}, 1.0f);
    return 0.197f;
}
