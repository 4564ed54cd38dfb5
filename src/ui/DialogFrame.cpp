/*
 * Draws the shared backdrop of a dialog from back to front: dimmed window, optional black box,
 * white rule, then the title on top. Window and layout sizes are read from the Game, and without
 * one nothing is drawn.
 */
#include "ui/DialogFrame.h"

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "ui/Narrator.h"

void DrawDialogFrame(int dimAlpha, bool drawBox, RenderText& title) {
    Game* game = Game::Get();
    if (!game) return;
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const float A = static_cast<float>(game->m_LayoutWidth.load(std::memory_order_relaxed));
    // Left edge of the layout centred in the window, cut to a whole pixel: a 1920 window with a
    // 1441 layout gives 239.5, so 239.
    const float off = static_cast<float>(static_cast<int>(W / 2 - A / 2));
    game->SetPackedColor(0, 0, 0, static_cast<uint8_t>(dimAlpha));
    DrawFilledRect(*game, nullptr, ScreenRect{0.0f, 0.0f, W, H});
    if (drawBox) {
        game->SetPackedColor(0, 0, 0, 255);
        DrawFilledRect(*game, nullptr, ScreenRect{off + 0.411f * H, 0.403f * H, 0.77f * H, 0.154f * H});
    }
    game->SetPackedColor(255, 255, 255, 255);
    DrawLines(*game, nullptr, off + 0.33f * A, 0.4592f * H, off + 0.66f * A, 0.4592f * H, 1.0f, false, nullptr);
    title.Draw(0.33f, 0.416f, 1.0f);
}

void SetDialogTitleFont(RenderText& text) {
    Game* game = Game::Get();
    text.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, 0.024f, 1);
}

void NarrateDialogLine(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }
