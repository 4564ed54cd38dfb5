#pragma once
#include <cstdint>

#include "graphics/Model.h"
#include "song/SongNote.h"

// A hit that the render thread turns into a flash: the main thread's judgement
// queues it, the race frame's "draw hit flashes" step takes it.
struct HitFlashRequest {
    int player = 0;
    SongNote note;
};

// One player's flash of one note type: a strip of 12 rows lying on the track
// just ahead of the rig, fading over 7350 samples of track time.
struct HitFlashSlot : Model {
    HitFlashSlot() : Model(5) {}
    int64_t m_Start = 0;
    uint8_t m_Color[4] = {255, 255, 255, 255};
    float m_Centre = 0.0f;
    float m_Width = 0.0f;
    int m_Player = 0;
    bool m_Active = false;
};

// Samples of track time over which a flash fades out.
constexpr int64_t kHitFlashFadeSamples = 7350;
// The colour of flashes and button flashes while the rig is in hyper drift.
constexpr float kHyperFlashColor[4] = {150.0f / 255.0f, 180.0f / 255.0f, 225.0f / 255.0f, 1.0f};

// A flash's alpha `age` samples after it started: 1 falling to 0 over the fade
// (a quarter of that with reduced flashing), never below 0.
float HitFlashAlpha(int64_t age, bool lessFlashing);

// Render thread: empties every player's hit-flash slots.
void ResetHitFlashSlots();
