/*
 * Restarts a note that reached its slice's end or frees it, and range-checks types.
 */
#include "song/SongNote.h"

void SongNote::LoopOrStop() {
    if (m_LoopsLeft == -1) {
        m_PlayPosition = 0;
    } else if (m_LoopsLeft <= 0) {
        m_Instrument = nullptr;
    } else {
        --m_LoopsLeft;
        m_PlayPosition = 0;
    }
}

bool IsValidButton(int type) { return type >= 0 && type <= 9; }
