// Pausing and resuming the song: the output loop's acknowledged pause, the
// regeneration a seek asks for, and the voices put back at the song position.
#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "audio/AudioOutput.h"
#include "audio/AudioThreadEvent.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/LogChange.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "race/Car.h"
#include "ui/Narrator.h"
#include "editors/Editor.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

void Game::Pause(bool pause, bool narrate, bool keepCursor) {
    if (pause == m_Paused.load()) return;
    Song* song = t_CurrentSong;
    if (pause) {
        // A pause during a scrub only turns the snippet into normal playback.
        if (m_ScrubPlaying.load()) {
            m_ScrubPlaying = false;
            return;
        }
        m_Paused = true;
        m_RegenerateCommandsOnUnpause = false;
        if (m_Window) m_Window->setMouseCursorVisible(true);
        m_CursorShown = true;
        DoRendererEvent(RenderEvent_SetKeyRepeat, reinterpret_cast<void*>(uintptr_t{1}), false);
        // The output has stopped moving the song position once this returns, so
        // the cursor below is where the song really stopped and a seek sticks.
        PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), true);
        if (m_ReturnCursorOnPause && Editing() != 0 && g_PlayStartCursorValid) {
            g_EditorCursor = g_PlayStartCursor;
            if (song) SeekSong(song->PositionToSamples(g_EditorCursor.value));
        } else if (!keepCursor) {
            if (song) {
                const double rate = std::max(1, m_MixSampleRate.load());
                const double seconds = static_cast<double>(m_SongSamplePosition.load()) / rate;
                g_EditorCursor = Position(static_cast<float>(song->SecondsToPosition(seconds)));
                g_EditorAnchor = g_EditorCursor;
            }
            SnapCursorToGrid(false, false);
        }
        if (Editing() == 1 && !keepCursor && m_SongEditor) m_SongEditor->AnnounceCursor();
    } else {
        // Until the output has taken the resume and published, the record of
        // before the pause (and any seek) is not where the song goes on from.
        if (m_AudioRunning.load(std::memory_order_relaxed))
            m_OutputPositionStale.store(true, std::memory_order_relaxed);
        m_Paused = false;
        if (Editing() != 0) {
            g_PlayStartCursor = g_EditorCursor;
            g_PlayStartCursorValid = true;
        } else {
            g_PlayStartCursorValid = false;
        }
        if (!keepCursor) {
            // A seek or an edit while paused moved what the notes are.
            if ((m_RegenerateCommandsOnUnpause || Editing() != 0) && song) {
                GetDebugChannel() << "NOTES DISAPPEARING: from Pause() m_RegenerateCommandsOnUnpause || Editing()\n";
                song->GenerateCommands(Editing() != 0, false);
                const int players = std::clamp(m_NumPlayers, 0, 2);
                for (int p = 0; p < players; ++p) {
                    BuildHoldRibbons(p);
                    CreateButton4Models(p);
                    BuildZigZagModels(p);
                    BuildMagicLineModels(p);
                    m_Track->PlaceNoteTransforms(p, *song);
                }
            }
            // Placements made stale while paused (edits, a new generation) are rebuilt.
            if (song) PlaceCourseComboSetPiece(song, 0.0f, false);
            if (m_Window) m_Window->setMouseCursorVisible(false);
            m_CursorShown = false;
            DoRendererEvent(RenderEvent_SetKeyRepeat, nullptr, false);
        }
        // While the output still writes silence.
        RestoreVoicesAtSongPosition();
        for (Editor* editor : m_Editors)
            if (editor) editor->OnPlaybackStart();
        PostAudioEvent(AudioThreadEvent(Event_Unpause, nullptr), true);
    }
    // The pause menu (or the stopped editor) is what the window shows next.
    if (pause) LogChange("song paused\n");
    // Polite: it gives way to speech queued within the last half second.
    if (pause && narrate && Editing() == 0)
        Narrator::Get().Narrate("Pause Menu. " + PaceCarGapText(-1), false, true, true);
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

void Game::PracticeModeLabel() {
    const bool practice = m_PracticeMode;
    m_PauseSetRestartPoint.m_Enabled = practice;
    m_PauseAutoplay.m_Enabled = practice;
    m_PauseGameSpeed.m_Enabled = practice;
    m_PausePracticeMode.m_Enabled = !m_CurrentCourse && !t_CurrentMission;
    m_PausePracticeMode.SetLabel(practice ? "EXIT PRACTICE MODE" : "PRACTICE MODE");
    // By state: a point survives restarts and switching practice off and on.
    m_PauseSetRestartPoint.SetLabel(m_RestartPointSet ? "CLEAR RESTART POINT" : "SET RESTART POINT");
}

namespace {
// "2 1/2", "0", " 3/4": the whole beat unless it is 0 with a fraction, then the fraction.
std::string RestartPointText(const Position& p) {
    std::string text;
    if (p.wholeBeat != 0 || p.numerator == 0) text = std::to_string(p.wholeBeat);
    if (p.numerator != 0) text += " " + std::to_string(p.numerator) + "/" + std::to_string(p.denominator);
    return text;
}
}  // namespace

void Game::ToggleRestartPoint() {
    if (m_RestartPointSet) {
        RelaxedStore(m_RestartPointSet, false);
        Narrator::Get() << "cleared\n";
        m_PauseSetRestartPoint.SetLabel("SET RESTART POINT");
        return;
    }
    // The mixer reads the point's beat once it sees the flag: the point first,
    // then the flag with release.
    const Position point = g_EditorCursor;
    m_RestartPoint.wholeBeat = point.wholeBeat;
    m_RestartPoint.numerator = point.numerator;
    m_RestartPoint.denominator = point.denominator;
    RelaxedStore(m_RestartPoint.value, point.value);
    std::atomic_ref<bool>(m_RestartPointSet).store(true, std::memory_order_release);
    // The line stream interrupts what is being said.
    Narrator::Get() << ("set to " + RestartPointText(m_RestartPoint) + "\n");
    m_PauseSetRestartPoint.SetLabel("CLEAR RESTART POINT");
}

void Game::PracticeSeek(int key) {
    Song* song = t_CurrentSong;
    if (!song) return;
    const float c = g_EditorCursor.value;
    const std::vector<Position> lines = song->GetBeatPositions(8.0f);
    const size_t n = lines.size();
    // The first line from the second on that lies beyond the cursor; n for none.
    size_t next = n;
    for (size_t i = 1; i < n; ++i)
        if (lines[i].value > c) {
            next = i;
            break;
        }
    float d = 0.0f;
    switch (key) {
        case 61:  // PageUp
            if (next < n) d = lines[next].value - c;
            break;
        case 62:  // PageDown
            if (next < n) {
                if (next >= 2) d = lines[next - 2].value - c;
            } else if (n > 2 && c >= lines[n - 1].value) {
                d = lines[n - 2].value - c;
            }
            break;
        case 64: d = -c; break;  // Home
        case 63:                 // End
            d = (n > 0 ? lines[n - 1].value : static_cast<float>(song->SamplesToPosition(m_SongEndSample))) - c;
            break;
        default: break;
    }
    g_EditorCursor = Position(c + d);
    g_EditorAnchor = g_EditorCursor;
    if (m_Paused.load()) {
        const double beat = song->SamplesToPosition(m_SongSamplePosition.load()) + d;
        const int64_t s = song->PositionToSamples(beat);
        SeekSong(s);
        const float seconds = static_cast<float>(static_cast<double>(s) / 44100.0);
        const auto beats = static_cast<float>(song->SamplesToPosition(s));
        for (int i = 0; i < std::clamp(m_NumPlayers, 0, 2); ++i) m_PlayerRigs[i].UpdatePlayer(seconds, beats, s);
    }
    if (m_SongEditor) m_SongEditor->AnnounceCursor();
    RequestAudioScrub();
}

void Game::SkipToSongTime(int64_t t, bool placeRivalsBehind) {
    const int64_t b = m_TickSample;
    m_SimulatedSample = t;
    DoRendererEvent(RenderEvent_ClearHitFlashes, nullptr, false);
    for (Car& rig : m_PlayerRigs) {
        rig.ResetForRace(-1);
        rig.SetClock(t);
    }
    {
        // Dialog lines up to t count as played.
        std::lock_guard<std::mutex> lock(m_DialogMutex);
        m_NextDialogLine = 0;
        if (m_DialogLines && m_DialogLines->is_array()) {
            const double limit = static_cast<double>(t) / 44100.0;
            for (const nlohmann::json& entry : *m_DialogLines) {
                if (!entry.is_object()) continue;
                bool timed = false;
                const float at = ReadOnEventTrigger(entry, t_CurrentSong, timed);
                if (!timed || static_cast<double>(at) > limit) break;
                ++m_NextDialogLine;
            }
        }
    }
    Pause(true, false, false);
    SeekSong(t);
    Pause(false, false, false);
    if (placeRivalsBehind) {
        // 4 s, 5 s, 6 s ... behind the new position, standing.
        for (size_t i = 0; i < m_ComputerCars.size(); ++i) {
            Car* rival = m_ComputerCars[i];
            const int64_t rate = rival->CurrentClockRecord().rate;
            rival->SyncClock(t, t - 176400 - 44100 * static_cast<int64_t>(i), rate);
            RelaxedStore(rival->m_Speed, 0.0f);
        }
        return;
    }
    m_TickSample = t;
    for (Car* rival : m_ComputerCars)
        rival->SetClock(static_cast<int64_t>(static_cast<float>(rival->ToCarTime(b)) + static_cast<float>(t - b)));
}

void Game::RearmUpcomingNotes(int player) {
    Song* song = t_CurrentSong;
    if (!song || player < 0 || player > 1) return;
    Car& rig = m_PlayerRigs[player];
    for (const auto& command : song->m_PlayerCommands[player]) {
        const int64_t at = ScaleSamplesByPlaybackSpeed(command->GetTime());
        if (!command->m_Notes.empty() && at > m_TickSample)
            for (const SongNote& note : command->m_Notes)
                if (note.m_ButtonType != -1) AddButtonFlash(player, note, rig, at, false, false, false);
        if (at > m_TickSample + 132300) break;
    }
}

std::string Game::PaceCarGapText(int player) const {
    const bool second = player != -1 && m_NumPlayers > 1 && player == m_SecondPlayerDeviceIndex;
    const Car& car = m_PlayerRigs[second ? 1 : 0];
    std::string text;
    for (const Car* rival : m_ComputerCars) {
        if (!rival->m_IsPaceCar) continue;
        const double d = static_cast<double>(m_PreviousSongTime - rival->ToCarTime(m_SongTime)) / 44100.0;
        text += FormatFixed(std::fabs(d), 1) + (d > 0 ? " seconds ahead of the pace car. " : " seconds behind the pace car. ");
        break;
    }
    if (m_RaceMode == 1) return text + std::to_string(car.m_Combo) + " combo. ";
    const bool rivalsActive = std::any_of(m_ComputerCars.begin(), m_ComputerCars.end(),
                                          [](const Car* rival) { return RelaxedLoad(rival->m_Active); });
    if (rivalsActive) text += PlaceName(car.GetRacePosition(m_SongTime)) + " ";
    return text + std::to_string(static_cast<int>(std::floor(car.m_SpeedValue + 100.0f))) + "% speed. ";
}

void Game::NarratePaceCarGap(int player) {
    if (m_CurrentScreen || m_CurrentEditor.load()) return;
    Narrator::Get().Narrate(PaceCarGapText(player), false, true, true);
}
