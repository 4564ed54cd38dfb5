// The render thread's side of the on-screen messages.
#include "core/Game.h"

namespace {
constexpr int32_t kMessageLifeMs = 10000;
constexpr float kMessageSize = 0.015f;
}  // namespace

void Game::DrawScreenMessages() {
    SetSingleViewport();
    for (std::unique_ptr<ScreenMessage> message; m_ScreenMessages.try_dequeue(message);)
        m_ShownScreenMessages.push_back(std::move(message));

    const int32_t now = GetClockMilliseconds();
    std::erase_if(m_ShownScreenMessages, [now](const std::unique_ptr<ScreenMessage>& message) {
        return now - message->postedMs > kMessageLifeMs;
    });

    if (!m_Window) return;
    // Newest at the bottom, each older one a line higher.
    float y = 1.0f;
    for (auto it = m_ShownScreenMessages.rbegin(); it != m_ShownScreenMessages.rend(); ++it) {
        ScreenMessage& message = **it;
        if (!message.laidOut) {
            message.displayText.SetFont(&m_FontVT323, kMessageSize, 1);
            message.displayText.SetString(message.text);
            message.laidOut = true;
        }
        y -= kMessageSize;
        message.displayText.Draw(0.031f, y, 1.0f);
    }
}

void Game::FreeScreenMessages() {
    for (std::unique_ptr<ScreenMessage> message; m_ScreenMessages.try_dequeue(message);) {
    }
    m_ShownScreenMessages.clear();
}
