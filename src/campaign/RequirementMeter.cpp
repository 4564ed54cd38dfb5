/*
 * Draws a meter as a label, a dark backing over the full bar and a coloured fill over its left
 * part, then puts back the Game's draw colour.
 */
#include "campaign/RequirementMeter.h"

#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"

void RequirementMeter::Draw(Game& game, float alpha) {
    const int row = game.m_MeterRow--;
    const float W = static_cast<float>(game.m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game.m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(game.m_LayoutWidth.load(std::memory_order_relaxed));
    const float shift = 0.08f * static_cast<float>(row);
    m_Label.Draw(m_X, m_Y + shift, alpha);
    // The layout area is centred: a window 1920 wide with a layout of 1728 starts it at pixel 96.
    // Taking 0.019 off the height as well keeps the bar's bottom at m_Y + m_Height.
    ScreenRect bar{static_cast<float>(static_cast<int>(W / 2.0f - U / 2.0f)) + H * m_X, (m_Y + 0.019f + shift) * H,
                   H * m_Width, (m_Height - 0.019f) * H};
    const sf::Color previous = game.m_DrawColor;
    game.SetPackedColor(0, 0, 0, 136);
    DrawFilledRect(game, nullptr, bar);
    // A meter divided by nothing may hold NaN, which clamp passes through.
    const float value = RelaxedLoad(m_Value);
    bar.w *= std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    game.SetPackedColor(m_Color.r, m_Color.g, m_Color.b, 255);
    DrawFilledRect(game, nullptr, bar);
    game.SetPackedColor(previous.r, previous.g, previous.b, previous.a);
}
