#pragma once
#include <SFML/Graphics/Color.hpp>

#include <atomic>
#include <cstdint>
#include <functional>

#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/SelectionItem.h"

// The rig colour chooser of the loadout panel: the named palette plus "Custom",
// three hexadecimal channel rows and the closing commands. Every change reaches
// the owner at once through the change listener.
class ColorPicker : public Menu {
public:
    enum class CloseBehavior : int { Ok = 0, Cancel = 1, ResetToDefault = 2 };

    ColorPicker(float lineHeight, int scaleMode) : Menu(lineHeight, scaleMode) {}

    // Builds the rows; once, by the owner.
    void SetUp() override;
    void HandleInput() override;
    void Draw() override;

    // Starts an edit from `color` (bytes r, g, b, a in memory order).
    void Begin(uint32_t color);
    // Shows `color` in the rows and tells the listener.
    void SetColor(uint32_t color);

    sf::Color GetColor() const { return UnpackColor(m_Color.load(std::memory_order_relaxed)); }

    SelectionItem m_Palette;
    IntegerItem m_Channels[3];
    MenuCommand m_Ok;
    MenuCommand m_Cancel;
    MenuCommand m_Reset;
    // The colour being edited, read by the render thread for the swatch.
    std::atomic<uint32_t> m_Color{0xFFFFFFFFu};
    // The colour Begin was given; the owner goes back to it on Cancel.
    uint32_t m_StartingColor = 0xFFFFFFFFu;
    std::function<void(CloseBehavior)> m_CloseCallback;
    std::function<void(uint32_t)> m_ChangeListener;

    // Index of "Custom" in the palette.
    static constexpr int kCustom = 26;

private:
    static void OnPaletteChoice(void* context, MenuItem* item);
    void OnChannelChange();
    void Close(CloseBehavior behavior);
    static sf::Color UnpackColor(uint32_t bytes);
};
