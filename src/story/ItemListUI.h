#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/UIBase.h"

class ItemDisplay;
class LoadoutItem;

// A modal list of item cards moved by keys and pads; confirm offers the
// selected card's item to the choose callback.
class ItemListUI : public UIBase {
public:
    ItemListUI();
    ~ItemListUI() override;

    void HandleInput() override;
    void Draw() override;
    // Leaves the focus stack, then tells the owner.
    virtual void Close();

    // One card per item, in order (main thread).
    void SetItems(const std::vector<LoadoutItem*>& items);

    // Guarded by m_CardsMutex: the main thread's input and the render thread's drawing.
    std::vector<std::unique_ptr<ItemDisplay>> m_Cards;
    std::mutex m_CardsMutex;
    RenderText m_Caption;
    std::atomic<int32_t> m_SelectedIndex{0};
    bool m_ShowPrices = false;
    // True closes the list.
    std::function<bool(LoadoutItem*)> m_ChooseCallback;
    std::function<void()> m_CloseCallback;
};
