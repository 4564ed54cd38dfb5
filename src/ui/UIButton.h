#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/InputBindings.h"
#include "graphics/RenderText.h"
#include "ui/ButtonPrompt.h"
#include "ui/UIBase.h"

class FontInfo;

// A clickable label with the input hint of its binding at its left end. A click
// (press and release of the left button over it) runs the callback; the release
// stays in the frame's events for other widgets.
class UIButton : public UIBase {
public:
    static constexpr float kLabelGap = 0.013f;

    UIButton() = default;

    void Init(const ScreenRect& rect, FontInfo* font, const std::string& label, int controllerButton,
              const KeyBinding& key, int mouseSlot, std::function<void()> onClick);
    // Also called by layouts on the render thread.
    void SetRect(const ScreenRect& rect);
    void SetRectAndCallback(const ScreenRect& rect, std::function<void()> onClick);
    void SetLabel(const std::string& label);
    float GetWidth();
    // The label's width in window heights.
    float GetLabelWidth() const { return m_Label.GetNormalizedWidth(); }

    void Draw() override;
    bool OnMouseReleased() override;

    ButtonPrompt m_Prompt;
    RenderText m_Label;
    int m_ControllerButton = 24;
    KeyBinding m_KeyBinding;
    int m_MouseSlot = -1;
    float m_Alpha = 1.0f;
    // 0xRRGGBBAA; also the prompt's colour when drawn.
    uint32_t m_LabelColor = 0xFFFFFFFFu;
    std::function<void()> m_OnClick;

protected:
    // The white hover outline around the button.
    void DrawHoverOutline(float alpha);
    // The prompt's width as the label's offset: key text width or glyph width.
    float PromptWidth();
};
