#pragma once
#include <cstdint>

// Something standing on the track at a song position: a marker, a pickup, a
// barrier or a coin. Kept by value in the track's lane-object timeline, keyed by
// its position in beats, and only touched under the track's lane-object mutex.
struct LaneObject {
    // 1 marker, 2 sanity pickup, 3 white barrier, 4 orange checkpoint barrier,
    // 5 blue zig-zag barrier, 6 mission pickup, 7 coin.
    int32_t m_Type = 0;
    // Lateral offset from the centre line along the frame's side vector.
    float m_X = 0.0f;
    // A rig touches the object within half this width of its x.
    float m_Width = 16.0f;
    bool m_Armed = true;
    // A coin's worth.
    int32_t m_Value = 0;
    // Play ids of the looping sound and of the blue barrier's proximity beep; -1 none.
    int32_t m_SoundId = -1;
    int32_t m_SecondSoundId = -1;

    // Starts the object's looping sounds, silent until the drawing pass sets
    // their volume: the barriers' in a mission with damaging barriers, a
    // coin's always. Under the lane-object mutex.
    void StartLoopSounds();
    // Stops both sounds and forgets their ids.
    void StopLoopSounds();
    // The blue barrier's beam offset at song time t: a triangle wave of period
    // 4 s between -5.333 and +5.333, its phase shifted by x / 5 seconds.
    float ZigZagOffsetAt(int64_t t) const;
};
