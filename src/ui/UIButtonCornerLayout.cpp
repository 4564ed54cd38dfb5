/*
 * Passes input to its widgets and places its buttons anew before drawing them. Input therefore
 * tests the rectangles left by the latest draw.
 */
#include "ui/UIButtonCornerLayout.h"

#include <GL/glew.h>

#include "core/Game.h"
#include "graphics/GlCheck.h"
#include "ui/UIButton.h"

void UIButtonCornerLayout::HandleInput() {
    for (UIBase* widget : m_Widgets) widget->HandleInput();
}

void UIButtonCornerLayout::Layout() {
    Game* game = Game::Get();
    if (!game) return;
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    // Keeps a zero height out of the division below.
    if (!(H > 0.0f)) return;
    int n = 0;
    for (auto it = m_Widgets.rbegin(); it != m_Widgets.rend(); ++it) {
        // Widgets that are not buttons take no row, but still get input and are drawn.
        UIButton* button = dynamic_cast<UIButton*>(*it);
        if (!button || !button->m_Active) continue;
        const float width = button->GetWidth();
        const float y = kBottomRowY - static_cast<float>(n) * kRowStep;
        // Measured from the left edge of the centred 16:10 area: at 1920 by 1080 the right edge is
        // 0.089 + 1.579 = 1.668, so a width of 0.2 starts at 1.468.
        const float x = (W / H - 1.6f) / 2.0f + 1.579f - width;
        button->SetRect(ScreenRect{x, y, width, button->GetRect().h});
        ++n;
    }
}

void UIButtonCornerLayout::Draw() {
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    Layout();
    for (UIBase* widget : m_Widgets)
        if (widget->m_Active) widget->Draw();
}
