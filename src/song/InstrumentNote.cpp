#include "song/InstrumentNote.h"

#include "audio/Instrument.h"
#include "core/Game.h"
#include "song/Song.h"

Position InstrumentNote::GetSoundingPosition() const {
    const float length = m_Instrument ? m_Instrument->LengthSeconds() : 0.0f;
    // Without a current song, seconds count as beats (as everywhere else).
    if (!t_CurrentSong) return Position(m_Position.value + length);
    double seconds = t_CurrentSong->PositionToSeconds(m_Position.value) + length;
    return Position(static_cast<float>(t_CurrentSong->SecondsToPosition(seconds)));
}
