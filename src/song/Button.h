#pragma once
#include <cstdint>

#include "song/Position.h"

// One playable note of a song's note list.
struct Button {
    int32_t m_Channel = 0;  // ties the note to instrument notes of the same channel
    Position m_Position;
    int32_t m_ButtonType = 0;  // 0..9; -1 marks a note to drop
    float m_Height = 0.0f;
    Position m_HoldDuration;
    bool m_StartOfZigZag = false;
    float m_ZigZagMagnitude = 1.0f;
    float m_ZigZagStartOffset = 0.0f;
    // Per player: start and end lateral position, then the smaller and the larger
    // of the two. Worked out by command generation; never stored in the file.
    float m_ZigZagLanes[2][4] = {};
};
