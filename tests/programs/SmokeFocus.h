#pragma once
// Under Xvfb the window loses and regains focus once at start-up, and losing it
// pauses a running song: a mode that makes a song current waits until the start-up
// load is done and the window has held focus for a while.
#include "core/Game.h"
#include "ui/LoadingScreen.h"

namespace smoke {

class FocusSettle {
public:
    bool Ready(Game& game) {
        if (!LoadingScreen::s_LoadingDone.load(std::memory_order_acquire) || !game.m_WindowHasFocus.load()) {
            m_SinceMs = -1;
            return false;
        }
        const int32_t now = game.GetClockMilliseconds();
        if (m_SinceMs < 0) m_SinceMs = now;
        return now - m_SinceMs >= 1500;
    }

private:
    int32_t m_SinceMs = -1;
};

}  // namespace smoke
