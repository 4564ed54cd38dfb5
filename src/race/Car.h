#pragma once
#include <cstdint>

// A rig in the race, the player's or a rival's.
class Car {
public:
    bool m_Active = false;
    bool m_Wrecked = false;
    bool m_Finished = false;
    int32_t m_PlayerIndex = -1;  // -1 for a computer rig
    int32_t m_DifficultyIndex = 0;  // 0 beginner .. 4 expert
    // Written by note generation: playable notes and holds of the player's list,
    // and of those the ones in response halves of call and response.
    int32_t m_NoteTotal = 0;
    int32_t m_HoldTotal = 0;
    int32_t m_ResponseNoteTotal = 0;
    int32_t m_ResponseHoldTotal = 0;
    int32_t m_RigLevel = 0;
    float m_SpeedValue = 0.0f;  // a percentage
    float m_ViewValue = 0.0f;   // kept by the race renderer
    // Eased towards the speed value; the first player's drives the motion blur.
    float m_ScrollSpeed = 0.0f;
    bool m_IsPaceCar = false;
    int64_t m_FinishStamp = 0;
    uint8_t m_RigValues[3][16] = {};  // copied from the current campaign

    // ---- Boost and the note lock-outs, at their race-reset values ----
    // The mixer reads the gauges and every field CanPlayNotes tests from the
    // audio thread, as relaxed atomic loads.
    float m_BoostGauge = 0.0f;      // 0..1, follows whether the rig boosts
    float m_SubmergedGauge = 1.0f;  // 1 while above water
    int64_t m_NoteLockStart = -441000;
    int64_t m_NoteLockLength = 0;
    bool m_BoostHeld = false;
    int64_t m_BoostEnd = -4410000;
    int64_t m_HyperStart = -22050000;
    int64_t m_HyperLockout = 0;
    int64_t m_DedicatedHyperTime = -882000;
    int64_t m_LastWeaponTime = -441000;

    // Whether the rig may play a note of the type (-1 any) at time t: not while
    // note-locked, wrecked, before a practice restart point, in a failed mission,
    // during a hyper or burst lock-out, just after firing the weapon, while
    // holding boost or within two seconds of its release. Steering notes (9)
    // escape the lock-outs. Any thread.
    bool CanPlayNotes(int64_t t, int noteType) const;
    // The note lock-out after a hyper drift or a burst at a rig level.
    static int64_t HyperLockoutForLevel(int32_t rigLevel);
};
