/*
 * Interpolates linearly from m_From to m_Target, computed from the start stamp at each query, so
 * nothing has to be stepped.
 */
#include "race/BarTween.h"

#include <algorithm>

#include "audio/SoundEffectPlayer.h"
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
    // A move in flight keeps its start and origin and heads for the new target.
    if (!animate) return;
    // Halfway from 0 to 1, a new target of 2 gives m_From = 0 + 2 * 0.5 = 1.
    m_From = CurrentAt(nowMs);
    m_Target = value;
    m_Start = nowMs;
}

void BarTween::UpdateSound() const { UpdateSoundAt(NowMs()); }

void BarTween::UpdateSoundAt(int32_t nowMs) const {
    // -1: the race start has not played the bar's sound.
    if (m_SoundId == -1) return;
    const float e = static_cast<float>(nowMs - m_Start);
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    sounds.SetVolume(m_SoundId, std::max(0.0f, 1.0f - e / 500.0f) * m_Volume);
    sounds.SetRate(m_SoundId, 1.0f + CurrentAt(nowMs) * m_Rate);
}
