/*
 * Converts layout rectangles to window pixels, using the window and layout sizes held by Game;
 * without a Game the rectangle comes back unchanged.
 */
#include "graphics/ScreenRect.h"

#include <atomic>

#include "core/Game.h"
#include "core/Logger.h"

// Half the difference of the widths, cut towards zero: 1920 and 1728 give 96, 1000 and 1280 give
// -140.
int LayoutAreaLeft(int windowWidth, int layoutWidth) {
    return static_cast<int>(static_cast<float>(windowWidth) * 0.5f - static_cast<float>(layoutWidth) * 0.5f);
}

ScreenRect MakeScreenRect(int mode, float x, float y, float w, float h) {
    Game* game = Game::Get();
    if (!game) return {x, y, w, h};
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    const int layoutWidth = game->m_LayoutWidth.load(std::memory_order_relaxed);
    const float U = static_cast<float>(layoutWidth);
    const float L = static_cast<float>(LayoutAreaLeft(static_cast<int>(W), layoutWidth));
    switch (mode) {
        case 0: return {x, y, w, h};
        // With a 1920 wide window and a layout width of 1728, x = 0.5 gives 96 + 864 = 960, the
        // window's middle.
        case 1: return {L + U * x, H * y, U * w, H * h};
        case 2: return {L + H * x, H * y, H * w, H * h};
        case 3: return {W * x, H * y, W * w, H * h};
        default: {
            // The exchange lets one caller log, even when several threads arrive together.
            static std::atomic<bool> s_Logged{false};
            if (!s_Logged.exchange(true))
                Logger::Get() << "MakeScreenRect: screen mode " << mode << " is not 0 to 3; using 0\n";
            return {x, y, w, h};
        }
    }
}

ScreenRect MakeScreenRectFromRect(int mode, const ScreenRect& rect) {
    return MakeScreenRect(mode, rect.x, rect.y, rect.w, rect.h);
}
