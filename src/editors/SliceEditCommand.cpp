/*
 * Swaps an instrument's slice list and keysound flag between two snapshots. The constructor takes
 * the one from before the edit, the caller then changes the instrument, and RecordAfter takes the
 * other. Do and Undo write one of them back, looking the instrument up by name each time.
 * RecordAfter has to run before Do, which would otherwise write an empty slice list.
 */
#include "editors/SliceEditCommand.h"

#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "editors/SongEditor.h"
#include "song/Song.h"

SliceEditCommand::SliceEditCommand(SongEditor* editor, const Instrument& instrument, const std::string& name)
    : m_Editor(editor) {
    m_Name = name;
    m_SlicesBefore = instrument.m_Slices;
    m_KeySoundBefore = instrument.m_KeySound;
    m_InstrumentName = instrument.m_Name;
    m_Column = editor ? editor->CurrentColumn() : 0;
    m_Cursor = g_EditorCursor;
    m_Anchor = g_EditorAnchor;
    if (Game* game = Game::Get()) m_SongPosition = game->GetSongTimeSamples();
}

void SliceEditCommand::RecordAfter() {
    Instrument* instrument = t_CurrentSong ? t_CurrentSong->FindInstrument(m_InstrumentName) : nullptr;
    if (!instrument) return;
    m_SlicesAfter = instrument->m_Slices;
    m_KeySoundAfter = instrument->m_KeySound;
}

void SliceEditCommand::Do() {
    Instrument* instrument = t_CurrentSong ? t_CurrentSong->FindInstrument(m_InstrumentName) : nullptr;
    if (!instrument) return;
    instrument->m_Slices = m_SlicesAfter;
    instrument->m_KeySound = m_KeySoundAfter;
}

void SliceEditCommand::Undo() {
    Song* song = t_CurrentSong;
    if (Instrument* instrument = song ? song->FindInstrument(m_InstrumentName) : nullptr) {
        instrument->m_Slices = m_SlicesBefore;
        instrument->m_KeySound = m_KeySoundBefore;
    }
    GetDebugChannel() << "NOTES DISAPPEARING: slice edit command undo\n";
    // Runs even when the instrument was not found. Do has no such step, so its caller must
    // regenerate the song.
    if (song) song->GenerateCommands(true, true);
    if (m_Editor) m_Editor->RebuildNoteModels();
}
