/*
 * Draws one frame of the shared first-run look purely from the clock and the two times passed in,
 * keeping no state between calls.
 */
#include "screens/FirstRunPage.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/Game.h"
#include "core/GameHelpers.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "graphics/ScreenRect.h"
#include "ui/Menu.h"

void DrawFirstRunPage(RenderText& title, RenderText& note, float noteAlpha, Menu& menu, int32_t setUpTime,
                      int32_t choiceTime) {
    Game& game = *Game::Get();
    const int32_t now = game.GetClockMilliseconds();
    const bool chosen = choiceTime != INT32_MAX;
    const float e = TweenPingPong(0.0f, 1.0f, static_cast<uint32_t>(setUpTime), static_cast<uint32_t>(choiceTime),
                                  0.5f, 1.0f);
    // The common horizontal offset: 250 ms after arrival it is 0.1, and from 500 ms it rests at 0.
    // After a choice it runs from 0 to -0.2 and stays there, so title, note, menu and rule move
    // together.
    const float f = chosen ? -0.2f * std::clamp(static_cast<float>(now - choiceTime) / 500.0f, 0.0f, 1.0f)
                           : 0.2f - 0.2f * std::clamp(static_cast<float>(now - setUpTime) / 500.0f, 0.0f, 1.0f);
    game.DrawWaveformBackground();
    title.Draw(f + 0.185f, 0.4f, e);
    note.Draw(f, 0.85f, noteAlpha * e);
    menu.DrawAt(f + 0.185f, 0.456f);
    const ScreenRect line = MakeScreenRect(1, f + 0.186f, 0.443f, 0.628f, 0.0f);
    game.SetPackedColor(255, 255, 255, 255);
    DrawLines(game, nullptr, line.x, line.y, line.x + line.w, line.y, e, false, nullptr);
    // The cover is drawn last to lie over the whole page, and white is restored afterwards for
    // whatever draws next.
    const float black = chosen ? TweenPower(0.0f, 1.0f, static_cast<uint32_t>(choiceTime), 0.5f, 2.0f) : 0.0f;
    if (black > 0.0f) {
        game.SetPackedColor(0, 0, 0, static_cast<uint8_t>(black * 255.0f));
        DrawFilledScreenRect(game, {0.0f, 0.0f, 1.0f, 1.0f}, 3);
        game.SetPackedColor(255, 255, 255, 255);
    }
}
