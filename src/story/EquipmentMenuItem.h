#pragma once
#include <SFML/Graphics/CircleShape.hpp>

#include <atomic>
#include <cstdint>
#include <string>

#include "graphics/RenderText.h"
#include "story/ItemDisplay.h"
#include "ui/ButtonPrompt.h"
#include "ui/MenuItem.h"

class Car;
class LoadoutItem;
class LoadoutUI;

// One loadout row per item slot: left and right step through the slot's
// unlocked items (and "no item"), confirm equips, buys or upgrades.
class EquipmentMenuItem : public MenuItem {
public:
    ~EquipmentMenuItem() override = default;
    bool OnMouseReleased() override;
    ScreenRect GetBounds(float x, float y) override;
    float DrawRow(float x, float y) override;
    bool OnKeyPressed(int key) override;
    // The pad's buttons (presses only).
    bool OnAction(const ControllerEvent& event) override;
    std::string GetNarrationText() const override;

    void Init(Menu* menu, Car* rig, int slot);
    void Activate();
    void Cycle(bool backward);
    // Highlights an entry (null: "no item") and says what it is.
    void SetHighlighted(LoadoutItem* item);
    // Highlights the equipped item without a word (the panel opening).
    void HighlightEquipped();
    void AskPurchase();
    void OnPurchaseAnswer(bool yes);
    std::string HintText() const;
    bool IsMouseOverPrompt() const;

    LoadoutItem* Highlighted() const { return m_Highlighted.load(std::memory_order_relaxed); }
    LoadoutItem* Equipped() const;
    // The slot's unlocked items in catalogue order.
    int32_t UnlockedCount() const;
    LoadoutItem* UnlockedAt(int32_t index) const;

    ItemDisplay m_Card;
    RenderText m_Caption;
    RenderText m_PriceText;
    ButtonPrompt m_PurchasePrompt;
    RenderText m_EquipText;
    ButtonPrompt m_EquipPrompt;
    Car* m_Rig = nullptr;
    int32_t m_Slot = 0;
    LoadoutUI* m_Owner = nullptr;
    // Null is "no item". The render thread reads it.
    std::atomic<LoadoutItem*> m_Highlighted{nullptr};
    float m_DotDiameter = 0.02f;
    float m_DotGap = 0.015f;

private:
    void Equip(LoadoutItem* item);
    // Render thread: the price line for the highlighted entry, rebuilt on change.
    void RefreshPriceText(LoadoutItem* item);
    void DrawDots(float x, float y, float pulse);

    sf::CircleShape m_Dot;
    sf::CircleShape m_InnerDot;
    int64_t m_PriceKey = -1;
    bool m_HasPrice = false;
};
