/*
 * Turns play and retire calls into song notes on the mixer's queue. Both entry points build their
 * note in one helper, differing in how the instrument arrives and in the pan, and a drain empties
 * the queue at shutdown.
 */
#include "audio/PlayInstrument.h"

#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "core/Game.h"
#include "song/SongNote.h"

namespace {

SongNote PlayRequest(Instrument* instrument, int32_t slot, float volume, int32_t loops, bool retire, float pan) {
    const Game* game = Game::Get();
    const float sfx = game ? game->m_SfxVolume : 1.0f;
    SongNote note;
    note.m_Instrument = instrument;
    note.m_Rate = 1.0f;
    // A volume of 0.5 with an effects volume of 0.5 gives 0.25 * 0.25 = 0.0625.
    note.m_Volume = sfx * sfx * volume * volume;
    note.m_PlayPosition = 0;
    note.m_End = kSongNoteEndOfSample;
    note.m_Voice = slot;
    note.m_ButtonType = -1;
    note.m_LoopsLeft = loops;
    note.m_RetireInstrument = retire;
    note.m_Pan = pan;
    note.m_StartNow = true;
    return note;
}

}  // namespace

void PlayInstrument(Instrument* const* holder, int32_t slot, float volume, int32_t loops, bool retire) {
    g_NoteQueue.enqueue(PlayRequest(holder ? *holder : nullptr, slot, volume, loops, retire, 0.0f));
}

void PlayInstrumentPanned(Instrument* instrument, int32_t slot, float volume, int32_t loops, bool retire,
                          float pan) {
    g_NoteQueue.enqueue(PlayRequest(instrument, slot, volume, loops, retire, pan));
}

size_t DropQueuedNotes() {
    size_t dropped = 0;
    SongNote note;
    while (g_NoteQueue.try_dequeue(note)) {
        ++dropped;
        Instrument* instrument = note.m_Instrument;
        if (note.m_RetireInstrument && instrument && !instrument->m_Retired) {
            // Set before the hand-over, so a second retire request for the same instrument is
            // counted but not queued for deletion again.
            instrument->m_Retired = true;
            g_InstrumentsToDelete.enqueue(instrument);
        }
    }
    return dropped;
}
