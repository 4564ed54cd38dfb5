#pragma once
// The small records a rig (Car) is made of.
#include <readerwriterqueue.h>

#include <cstdint>

#include "core/RelaxedValue.h"
#include "song/SongNote.h"

class Entity;
class Instrument;

// A rig's clock from song sample `start` on: rig time = base + (t - start) x
// rate / 44100. Rate 44100 is real time, 0 stands still. The render thread reads
// the published records while the main thread writes the ring, so every field
// goes through relaxed atomic access.
struct ClockRecord {
    int64_t start = 0;
    int64_t rate = 0;
    int64_t base = 0;
};

// Lateral position from song sample `start` on: base + (t - start) / 44100 x rate.
struct LateralRecord {
    int64_t start = 0;
    float rate = 0.0f;
    float base = 0.0f;
};

struct SpeedEffect {
    int64_t start = 0;
    float targetSpeed = 0.0f;  // 0: a loss effect
    float amount = 0.0f;
    float accelerationWeight = 0.0f;
    float duration = 0.0f;  // seconds
    float loss = 0.0f;      // fraction of the speed per second
    float drag = 0.0f;      // speed per second, scaled by the speed factor
};

struct HealEffect {
    int64_t start = 0;
    float amount = 0.0f;  // health per second
    float duration = 0.0f;
};

// A recent collision partner: another rig or an attack sphere.
struct CollisionRecord {
    Entity* partner = nullptr;
    int64_t time = 0;
    int64_t duration = 0;  // samples
};

// A held note of one column. Judging, rivals and boosts take and let go of
// holds on the main thread while the render thread asks which note a column
// holds and for how long (the note passes, the jump): it reads only the relaxed
// fields, never the copied note.
struct ColumnSlot {
    RelaxedValue<bool> active = false;
    SongNote note;
    int64_t releaseTime = 0;  // 0 while held
    int64_t pairedHeld = 0;
    RelaxedValue<const Instrument*> heldInstrument = nullptr;
    RelaxedValue<int32_t> heldVoice = 0;
    RelaxedValue<int64_t> heldLength = 0;

    void Hold(const SongNote& held) {
        note = held;
        releaseTime = 0;
        pairedHeld = 0;
        heldInstrument = held.m_Instrument;
        heldVoice = held.m_Voice;
        heldLength = held.m_HoldLength;
        active = true;
    }
    // The same note (instrument, voice and time) is held here.
    bool Holds(const SongNote& other) const {
        return active && heldInstrument.Load() == other.m_Instrument && heldVoice.Load() == other.m_Voice &&
               note.m_NoteTime.Load() == other.m_NoteTime.Load();
    }
};

// What the renderer built for a note of one column (player rigs).
struct LaneSlot {
    int64_t effectHandle = 0;
    int64_t noteTime = 0;
    int64_t holdLength = 0;
    float noteValues[2] = {0.0f, 0.0f};
    int32_t column = -1;
    float value = 1.0f;
};

// Hit notes handed from judgement to the render thread, on one side of the rig.
struct SideNoteQueue {
    bool enabled = false;
    float lateralOffset = 0.0f;
    moodycamel::ReaderWriterQueue<SongNote> notes{15};
};
