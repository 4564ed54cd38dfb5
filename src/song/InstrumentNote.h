#pragma once
#include <cstdint>

#include "song/Position.h"

class Instrument;

// One placement of an instrument's sound on the beat axis.
struct InstrumentNote {
    Instrument* m_Instrument = nullptr;  // not owned
    Position m_Position;
    int32_t m_Channel = 0;
    float m_Volume = 1.0f;

    // Where the note's sample ends, on the calling thread's current song.
    Position GetSoundingPosition() const;
};
