#pragma once
#include <cstdint>

// A HUD bar that moves to a new value over 500 ms of the game clock, with the
// sound that goes with it.
struct BarTween {
    int32_t m_SoundId = -1;
    float m_Volume = 1.0f;
    float m_Pan = 0.0f;
    float m_Target = 0.0f;
    float m_From = 0.0f;
    int32_t m_Start = 0;  // game-clock milliseconds
    float m_Rate = 1.0f;

    // The shown value now (game clock) or at `nowMs`.
    float Current() const;
    float CurrentAt(int32_t nowMs) const;
    // The new target; animated, the bar starts from what it would show with the
    // new target already in place, so a bar set every step follows smoothly.
    void Set(float value, bool animate);
    void SetAt(float value, bool animate, int32_t nowMs);
    // The bar's sound: full volume when the bar starts to move, silent 500 ms
    // later, its pitch rising with the shown value. Main thread, every tick.
    void UpdateSound() const;
    void UpdateSoundAt(int32_t nowMs) const;
};
