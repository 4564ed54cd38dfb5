#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SFML/Graphics/Color.hpp>

#include "ui/UIBase.h"

class MenuBar;
class MenuItem;

// A column of rows with one selected, moved by keys, pads and the mouse, spoken
// whenever the selection moves. Input and the item list belong to the main
// thread; the render thread draws under the same recursive lock that AddItem
// and Clear take.
class Menu : public UIBase {
public:
    using SelectionCallback = void (*)(void* context, int index);

    Menu(float lineHeight, int scaleMode);

    void HandleInput() override;
    void DrawAt(float x, float y) override;

    virtual bool IsSelectable(const MenuItem* item) const;
    virtual void NarrateSelection();
    virtual std::string GetNarrationText() const;
    virtual bool IsHorizontal() const { return false; }
    virtual bool TakesKeyNavigation() const { return true; }

    // Sets the row's index and parent; the menu does not own it.
    void AddItem(MenuItem* item);
    // Empties the list; the rows are not deleted and the selection index stays.
    void Clear();
    MenuItem* GetSelectedItem() const;
    void SetSelected(int index, bool notify);
    void TouchSelectionTime();
    void SelectNext();
    void SelectPrevious();

    // The colour a row's label is drawn with: full for the selected row, faint
    // for a greyed one, dim for the others.
    sf::Color RowLabelColor(size_t index) const;

    std::vector<MenuItem*> m_Items;
    // May name no row (then nothing is selected). The render thread reads it.
    std::atomic<int32_t> m_SelectedIndex{0};
    std::atomic<bool> m_DrawnSinceSelection{false};
    // Game-clock milliseconds.
    int32_t m_SelectionTime = 0;
    int32_t m_PreviousIndex = 0;
    std::atomic<int32_t> m_FirstDrawnTime{0};
    int32_t m_ActivationTime = 0;
    // Row text size as a share of the window height; also the gap unit.
    float m_LineHeight;
    // While set, the frame's key and pad events go to this row alone.
    // The render thread reads it for the capture overlay.
    std::atomic<MenuItem*> m_CaptureItem{nullptr};
    std::recursive_mutex m_Mutex;
    SelectionCallback m_SelectionCallback = nullptr;
    void* m_SelectionCallbackContext = nullptr;
    std::function<void(Menu*)> m_SelectionListener;
    bool m_CenteredLabels = false;
    bool m_ShowHelp = false;
    float m_HelpXOffset = 0.38f;
    float m_ArrowXOffset = 0.22f;
    bool m_NarrateSelection = true;
    // A menu bar's drop-down: false hides its title and keeps it shut (editors
    // switch their own menus on and off this way).
    bool m_EntryAvailable = true;
    // The bar this menu drops down from; its keys run first while this menu is on top.
    MenuBar* m_OwnerBar = nullptr;

private:
    // Callbacks, listener, the cursor sound and speech after a key move.
    void AfterNavigation();
    void StepSelection(bool forward);
};

std::shared_ptr<Menu> MakeMenu(float lineHeight, int scaleMode);
