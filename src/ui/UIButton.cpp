/*
 * Combines a label, an input prompt and a callback into one button. The prompt sits in a square as
 * high as the button at its left end, and the label follows after the prompt's width and a fixed
 * gap. Mouse clicks are recognised by the base's HandleInput, which calls OnMouseReleased here.
 */
#include "ui/UIButton.h"

#include "core/Game.h"
#include "library/DrawOutlinedBox.h"

void UIButton::Init(const ScreenRect& rect, FontInfo* font, const std::string& label, int controllerButton,
                    const KeyBinding& key, int mouseSlot, std::function<void()> onClick) {
    UIBase::SetRect(rect, 2);
    m_Label.SetFont(font, rect.h, 2);
    m_Label.SetString(label);
    m_ControllerButton = controllerButton;
    m_KeyBinding = key;
    m_MouseSlot = mouseSlot;
    m_OnClick = std::move(onClick);
    InvokeSetUp();
    m_Prompt.SetLayout(ScreenRect{rect.x, rect.y, rect.h, rect.h}, controllerButton, key, mouseSlot, 2);
}

// The prompt keeps its own layout and must move along. UIBase::SetRect is not virtual, so a call
// through a UIBase pointer moves the rectangle without the prompt.
void UIButton::SetRect(const ScreenRect& rect) {
    UIBase::SetRect(rect, 2);
    m_Prompt.SetLayout(ScreenRect{rect.x, rect.y, rect.h, rect.h}, m_ControllerButton, m_KeyBinding, m_MouseSlot, 2);
}

void UIButton::SetRectAndCallback(const ScreenRect& rect, std::function<void()> onClick) {
    SetRect(rect);
    m_OnClick = std::move(onClick);
    InvokeSetUp();
}

void UIButton::SetLabel(const std::string& label) { m_Label.SetString(label); }

float UIButton::PromptWidth() { return m_Prompt.GetWidth(); }

float UIButton::GetWidth() { return PromptWidth() + kLabelGap + GetLabelWidth(); }

bool UIButton::OnMouseReleased() {
    // Calling an empty std::function throws, so a button without a callback ignores the click.
    if (m_OnClick) m_OnClick();
    return false;
}

void UIButton::DrawHoverOutline(float alpha) {
    const ScreenRect r = GetRect();
    const int mode = m_ScaleMode;
    // Grows by 0.0025 on each side: a width of 0.2 becomes 0.205, still centred.
    const ScreenRect grown{r.x - 0.0025f, r.y - 0.0025f, r.w + 0.005f, r.h + 0.005f};
    DrawOutlinedBox(MakeScreenRectFromRect(mode, grown), alpha, 0xFFFFFFFFu);
}

void UIButton::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    const ScreenRect r = GetRect();
    const float pw = PromptWidth();
    // Unpacks red from the top byte down to alpha: 0xFF8000FF gives 255, 128, 0, 255.
    const sf::Color colour((m_LabelColor >> 24) & 0xFFu, (m_LabelColor >> 16) & 0xFFu, (m_LabelColor >> 8) & 0xFFu,
                           m_LabelColor & 0xFFu);
    m_Label.SetColors(colour, sf::Color(0, 0, 0, 0));
    m_Label.Draw(r.x + pw + kLabelGap, r.y, m_Alpha);
    if (m_Hovered && game->m_MouseActive.load(std::memory_order_relaxed)) DrawHoverOutline(m_Alpha);
    m_Prompt.m_Color = m_LabelColor;
    m_Prompt.Draw(m_Alpha);
}
