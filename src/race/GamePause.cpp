// Pausing and resuming the song: the output loop's acknowledged pause, the
// regeneration a seek asks for, and the voices put back at the song position.
#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>

#include "audio/AudioOutput.h"
#include "audio/AudioThreadEvent.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "editors/Editor.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

void Game::Pause(bool pause, bool narrate, bool keepCursor) {
    (void)narrate;
    if (pause == m_Paused.load()) return;
    Song* song = t_CurrentSong;
    if (pause) {
        m_Paused = true;
        m_RegenerateCommandsOnUnpause = false;
        if (m_Window) m_Window->setMouseCursorVisible(true);
        m_CursorShown = true;
        DoRendererEvent(RenderEvent_SetKeyRepeat, reinterpret_cast<void*>(uintptr_t{1}), false);
    } else {
        m_Paused = false;
        if (!keepCursor) {
            // A seek or an edit while paused moved what the notes are.
            if ((m_RegenerateCommandsOnUnpause || Editing() != 0) && song) {
                song->GenerateCommands(Editing() != 0, false);
                const int players = std::clamp(m_NumPlayers, 0, 2);
                for (int p = 0; p < players; ++p) {
                    BuildHoldRibbons(p);
                    CreateButton4Models(p);
                    BuildZigZagModels(p);
                    BuildMagicLineModels(p);
                    m_Track->PlaceNoteTransforms(p, *song);
                }
                PlaceCourseComboSetPiece(song, m_Track->SampleToParam(song->AudioToTrackSamples(m_SongSamplePosition.load())),
                                         true);
            }
            if (m_Window) m_Window->setMouseCursorVisible(false);
            m_CursorShown = false;
            DoRendererEvent(RenderEvent_SetKeyRepeat, nullptr, false);
        }
    }
    if (!m_Paused) {
        // While the output still writes silence.
        RestoreVoicesAtSongPosition();
        for (Editor* editor : m_Editors)
            if (editor) editor->OnPlaybackStart();
    }
    PostAudioEvent(AudioThreadEvent(pause ? Event_Pause : Event_Unpause, nullptr), true);
    m_PauseAutoplay.SetValue(g_AutoPlay.load());
    m_PauseGameSpeed.SetValue(static_cast<float>(m_GameSpeed.load()));
}

void Game::RestoreVoicesAtSongPosition() {
    for (MixerVoice& voice : m_Voices) voice.m_Instrument = nullptr;
    Song* song = t_CurrentSong;
    if (!song) return;
    const int64_t position = m_SongSamplePosition.load();
    const SongCommand* commands[kMixerVoiceCount] = {};
    const SongNote* notes[kMixerVoiceCount] = {};
    for (const auto& command : song->m_PlayerCommands[0]) {
        if (command->GetTime() > position) break;
        for (const SongNote& note : command->m_Notes) {
            if (note.m_Voice < 0 || note.m_Voice >= kMixerVoiceCount) continue;
            commands[note.m_Voice] = command.get();
            notes[note.m_Voice] = &note;
        }
    }
    for (int slot = 0; slot < kMixerVoiceCount; ++slot) {
        if (!notes[slot]) continue;
        MixerVoice& voice = m_Voices[slot];
        voice = *notes[slot];
        voice.m_SampleMissing = false;
        voice.m_MissedMute = false;
        voice.m_Releasing = false;
        voice.m_PlayPosition = notes[slot]->m_PlayPosition + (position - commands[slot]->GetTime());
    }
}

void Game::PracticeModeLabel() {}

void Game::SkipToSongTime(int64_t t, bool placeRivalsBehind) {
    (void)t;
    (void)placeRivalsBehind;
    Logger::Get() << "not yet wired: Game::SkipToSongTime()\n";
}
