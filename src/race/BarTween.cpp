#include "race/BarTween.h"

#include <algorithm>

#include "core/Game.h"

namespace {
int32_t NowMs() {
    const Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}
}  // namespace

float BarTween::Current() const { return CurrentAt(NowMs()); }

float BarTween::CurrentAt(int32_t nowMs) const {
    const float u = std::clamp(static_cast<float>(nowMs - m_Start) / 500.0f, 0.0f, 1.0f);
    return m_From + (m_Target - m_From) * u;
}

void BarTween::Set(float value, bool animate) { SetAt(value, animate, NowMs()); }

void BarTween::SetAt(float value, bool animate, int32_t nowMs) {
    m_Target = value;
    if (!animate) return;
    m_From = CurrentAt(nowMs);
    m_Target = value;
    m_Start = nowMs;
}
