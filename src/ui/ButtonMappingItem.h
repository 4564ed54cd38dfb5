#pragma once
#include <string>

#include "core/InputBindings.h"
#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// A keyboard binding row. Return starts a capture: the next key (with the
// modifiers held) becomes the binding, Delete cancels, and a modifier pressed
// and released alone binds that modifier.
class ButtonMappingItem : public MenuItem {
public:
    // Does not add the row.
    void Init(Menu* menu, const std::string& label, const std::string& help, const KeyBinding& binding,
              ChangeCallback callback, void* context);
    bool IsCapturing() const;

    void RefreshValueText() override;
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    // Only check-box, number and selection rows fade their value when disabled.
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y, false); }
    void AfterLayout() override;
    bool OnKeyPressed(int key) override;
    void OnCaptureEvent(const sf::Event& event) override;
    std::string GetNarrationText() const override;

    RenderText m_ValueText;
    KeyBinding m_Binding;
    RenderText m_CapturePromptText;

private:
    void EndCapture();
};

// The dark panel and prompt over the screen while a mapping row captures
// (render thread); shared by the keyboard and pad rows.
void DrawCaptureOverlay(RenderText& prompt);
// The capture prompt's font and placement.
void PrepareCapturePrompt(RenderText& prompt, const std::string& text);
