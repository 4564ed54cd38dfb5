// The speed helpers and the steering input of the movement step that boost,
// damage and collisions use.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/SoundEffectPlayer.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "race/Car.h"
#include "race/RaceEffects.h"
#include "song/BSpline.h"

void Car::EndBoost(bool playSound) {
    m_Boosting = false;
    m_BoostAutoSteer = false;
    if (!IsPlayer()) return;
    if (playSound) race::PlaySound("steering_end", -1, 1.0f, 1.0f, 0.0f);
    SoundEffectPlayer& sounds = SoundEffectPlayer::Get();
    for (Car* other : g_Cars)
        if (other != this && other->m_DraftSound != -1) sounds.SetVolume(other->m_DraftSound, 0.0f);
}

void Car::Steer(float x, bool fromPlayer) {
    m_SteerInput = x;
    m_Heading += x / 42.0f;
    const float b = fromPlayer ? 0.2f : 0.1f;
    const float c = fromPlayer ? std::numbers::pi_v<float> / 4.0f : std::numbers::pi_v<float> / 2.0f;
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    m_Lean += std::clamp((sign * std::pow(std::fabs(x), 0.6f) * c - m_Lean) * b, -b, b);
}

float Car::SpeedCurve(float x) const {
    // The extra pace after a super boost over three seconds, built on first use.
    static const BSpline curve(3, {0.0f, -1.0f, 3.0f, 2.0f, 1.0f, 0.0f});
    const Game* game = Game::Get();
    const int64_t previous = game ? game->m_PreviousSongTime : 0;
    const float u = std::clamp(static_cast<float>(previous - m_SuperBoostTime) / 44100.0f / 3.0f, 0.0f, 1.0f);
    return x / 250.0f * 6.4f - 0.4f + curve.Evaluate(u) * m_SuperBoostPower;
}

float Car::GetSpeedFactor() const { return 1.0f / (m_Speed / m_SpeedScale / 100.0f + 1.0f); }
