#pragma once
#include <atomic>
#include <cstdint>

#include "graphics/RenderText.h"
#include "ui/UIBase.h"

class LoadoutItem;

// The card of one item: title, level status, price and the effects of its
// current level. Its texts are laid out where it is drawn (the render thread).
class ItemDisplay : public UIBase {
public:
    ~ItemDisplay() override = default;

    // Points the card at an item (or none); its texts are filled at the next
    // Draw, on the thread that draws (the render thread).
    void SetItem(LoadoutItem* item);
    // Draws the card at (x, y); keepStatus leaves the status of an item not
    // purchased as it was.
    void Draw(float x, float y, bool showPrice, float alpha, bool framed, bool keepStatus);
    LoadoutItem* GetItem() const { return m_Item.load(std::memory_order_relaxed); }

    std::atomic<LoadoutItem*> m_Item{nullptr};
    // SetItem was called since the texts were last filled.
    std::atomic<bool> m_Stale{true};
    // The item level (and purchase) the texts were filled for.
    int32_t m_LevelShown = -1;
    bool m_PurchasedShown = false;
    RenderText m_TitleText;
    RenderText m_PriceText;
    RenderText m_StatusText;
    RenderText m_ReturnText;
    // What the status text says: -2 no item, -1 not purchased, else level and class.
    int32_t m_StatusShown = -2;
    RenderText m_AugmentLines[3];
    // How many augment lines the current level fills.
    int32_t m_AugmentCount = 0;

private:
    // Drawing thread: the texts of the item.
    void FillTexts(LoadoutItem* item);
};
