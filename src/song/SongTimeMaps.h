#pragma once
#include "song/Position.h"
#include "song/Timeline.h"

// The song's time conversions: the tempo map (beats to audio seconds) and the
// game-speed and pause maps (audio seconds to track seconds). A rebuild fills a
// new set aside and the song publishes it whole; a published set is never
// changed, so the render thread can read one while the editor builds the next.
struct SongTimeMaps {
    struct BPMChange {
        float bpm = 0.0f;
        double seconds = 0.0;  // audio time at which the change takes effect
    };

    SongTimeMaps() {
        m_TempoMap.m_DefaultInterpolation = Interpolation_None;
        m_SpeedMap.m_DefaultNode.m_Value = 1.0f;
        m_InverseSpeedMap.m_DefaultNode.m_Value = 1.0f;
    }

    // The tempo before the first change (the conversions' own copy of the
    // entry's, which the editor changes).
    float m_StartBPM = 128.0f;
    Timeline<BPMChange, Position, true> m_TempoMap;
    Timeline<float, double> m_SpeedMap;
    Timeline<float, double> m_InverseSpeedMap;
    Timeline<double, double> m_PauseMap;
};
