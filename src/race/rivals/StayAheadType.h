#pragma once
#include <cstdint>
#include <limits>

#include "race/rivals/AIType.h"
#include "race/rivals/CarComponent.h"

// The rival the player chases: pinned a lead ahead of song time, one second for
// the first 15 s, then a lead that shrinks the faster player 1 goes. A dialog
// line may override the lead for a while. With "reridodarevealshiddennotes"
// it lights up player 1's notes as it passes them.
class StayAheadType : public AIType, public CarComponent {
public:
    static constexpr int64_t kNoOverride = std::numeric_limits<int64_t>::max();

    // Reads the current mission's values.
    StayAheadType();
    void Decide(int64_t t, int64_t playersTime) override;
    // A dialog line's "stayAheadDistanceSeconds": the lead approaches `seconds`
    // from the tick `now` for `durationSeconds`.
    void SetOverride(float seconds, float durationSeconds, int64_t now);

    int64_t m_Lead = 44100;
    int64_t m_LastRevealTime = 0;
    int64_t m_OverrideLead = kNoOverride;
    int64_t m_OverrideStart = kNoOverride;
    int64_t m_OverrideDuration = kNoOverride;
    bool m_BehindAnnounced = false;
    float m_FollowSpeedFactor = 1.0f;
    int64_t m_SlowDistance = 220500;
    int64_t m_FastDistance = 44100;
    bool m_RevealsHiddenNotes = false;
    uint16_t m_ApproachDivisor = 300;
};
