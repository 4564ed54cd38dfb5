#include "graphics/BackgroundImages.h"

#include "core/Game.h"

BackgroundImages& BackgroundImages::Instance() {
    static BackgroundImages instance;
    return instance;
}

void BackgroundImages::Request(const PlayableBase* playable) {
    const Game* game = Game::Get();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requested = playable;
    m_RequestTimeMs = game ? game->GetClockMilliseconds() : 0;
}

void BackgroundImages::Clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requested = nullptr;
    ++m_ClearCount;
}

const PlayableBase* BackgroundImages::RequestedPlayable() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requested;
}

int32_t BackgroundImages::RequestTimeMs() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_RequestTimeMs;
}

int32_t BackgroundImages::ClearCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ClearCount;
}
