// The main loop's steps around the end of a race: quitting on request, the
// mission state, the end of the song and what follows it, the tutorial's
// checkpoint restart and the restart of the whole song.
#include <algorithm>
#include <memory>

#include "audio/AudioThreadEvent.h"
#include "audio/PlayInstrument.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "library/Course.h"
#include "render/RenderEvent.h"
#include "screens/ScoreScreen.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"
#include "ui/Narrator.h"
#include "ui/Screen.h"
#include "ui/SongLoadingScreen.h"

// Steps a race through its end. DetectEndOfSong notices a finish or failure, stops and stamps the
// clock, and GoToScoreScreenAfterSong acts on that stamp three seconds later, loading either the
// next course song or the score screen. CheckMissionFailure and AllPlayersWrecked produce the kind
// of values both take as arguments. TutorialRestart shares the checkpoint fade fields with
// DetectEndOfSong, which stays quiet while a jump back is pending. Quit and restart requests
// arrive as flags; a quit waits until no screen is open, while a restart request is consumed at
// once even if it is refused.
void Game::MaybeQuitSong() {
    if (!m_QuitSongRequested || m_CurrentScreen) return;
    Logger::Get() << "quitting song\n";
    Pause(false, false, false);
    MainToAudioEvent(AudioThreadEvent(Event_StopSong, nullptr));
    ReturnToMenus(false);
    EndSong(true);
}

// Returns -1 without a mission, otherwise what the mission makes of the first rig. A result of -2
// is the failure that DetectEndOfSong reacts to, and it becomes 2 while editing.
int Game::CheckMissionFailure() {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return -1;
    const int state = mission->Evaluate(m_PlayerRigs[0]);
    // A mission played from an editor is never failed.
    if (Editing() != 0 && state == -2) return 2;
    return state;
}

// One player still going is enough for false. The clamp keeps the index within two rigs, and a
// player count of 0 skips the loop and gives true.
bool Game::AllPlayersWrecked() const {
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int i = 0; i < players; ++i)
        if (!m_PlayerRigs[i].m_Wrecked) return false;
    return true;
}

void Game::DetectEndOfSong(int64_t t, int missionState, bool allWrecked) {
    if (m_SongFinished.load() || m_CheckpointFadeOut.load()) return;
    // After a tutorial jump the end is not looked for until one second past the section's start,
    // so misses from before the jump cannot end the song.
    if (t < m_CheckpointFadeInStart.load() + 44100) return;
    if (!m_PlayerRigs[0].m_Finished && missionState != -2 && !allWrecked) return;
    // Editors, practice and races that no longer count for a score run on past the end without a
    // result.
    if (m_CurrentEditor || !m_ScoreEligible || m_UnsavedEditorChanges || m_PracticeMode) return;

    Logger::Get() << "song is finished\n";
    Pause(false, false, false);
    m_SongFinished.store(true);
    // GoToScoreScreenAfterSong measures its delay from this clock value, not from song time.
    m_SongFinishedMs.store(GetClockMilliseconds());
    m_FinishSongTime = t;
    RelaxedStore(m_RaceResult, static_cast<int32_t>(missionState));

    const bool failed = missionState == -2 || allWrecked || PaceCarWon();
    if (failed) {
        MainToAudioEvent(AudioThreadEvent(Event_StopSong, nullptr));
        PlayInstrumentPanned(m_FailSoundInstrument, 0, 1.0f, 0, false, 0.0f);
        // When all players are wrecked the fail sound plays without the announcer.
        if (!allWrecked) PlayAnnouncerEvent("TrackFinishFailure", 0.0f, true);
        return;
    }
    const bool rivalRaces = std::any_of(m_ComputerCars.begin(), m_ComputerCars.end(),
                                        [](const Car* c) { return c && c->m_Active; });
    const char* event = "TrackFinishSuccess";
    // A place is announced only to a single player racing active computer cars outside race mode
    // 1. Fourth place and below keep the plain success line.
    if (m_NumPlayers == 1 && m_RaceMode != 1 && rivalRaces) {
        switch (m_PlayerRigs[0].GetRacePosition(t)) {
            case 1: event = "TrackFinishFirstPlace"; break;
            case 2: event = "TrackFinishSecondPlace"; break;
            case 3: event = "TrackFinishThirdPlace"; break;
            default: break;
        }
    }
    PlayAnnouncerEvent(event, 0.0f, true);
}

// Returns true only when the next course song starts loading; going to the score screen returns
// false.
bool Game::GoToScoreScreenAfterSong(bool allWrecked) {
    // The wait must exceed 3000 ms: at 3000 nothing happens yet, at 3001 the screen changes.
    if (!m_SongFinished.load() || GetClockMilliseconds() - m_SongFinishedMs.load() <= 3000) return false;
    int state = m_RaceResult;
    // A wreck during the wait still counts, and overrides the result stored at the finish.
    if (allWrecked) state = -2;
    MissionNode* mission = t_CurrentMission;
    // Mission results 0 to 2 are successes. Without a mission, it is enough that someone is not
    // wrecked.
    bool success = mission ? (state >= 0 && state <= 2 && !allWrecked) : !allWrecked;
    if (m_CurrentCourse && PaceCarWon()) success = false;
    if (mission) {
        RelaxedStore(m_RaceResult, static_cast<int32_t>(state));
        mission->AwardResult(state, false, false);
    }
    if (m_CurrentCourse) {
        bool someoneRaces = false;
        for (int i = 0; i < std::clamp(m_NumPlayers, 0, 2); ++i)
            if (m_PlayerRigs[i].m_Active && !m_PlayerRigs[i].m_Wrecked) someoneRaces = true;
        // A negative index counts as 0, so the next song is then 1. With three songs, index 2
        // gives next 3, which fails the size test and leads to the score screen.
        const size_t next = static_cast<size_t>(std::max(m_CourseSongIndex, 0)) + 1;
        if (someoneRaces && !PaceCarWon() && next < m_CurrentCourse->m_Songs.size()) {
            RelaxedStore(m_CourseSongIndex, static_cast<int32_t>(next));
            GoToScreen(std::make_unique<SongLoadingScreen>(m_CurrentCourse->m_Songs[next].first, m_CurrentCourse,
                                                           m_PlayerRigs[0].m_RigLevel, m_CourseSongIndex));
            EndSong(false);
            return true;
        }
    }
    GoToScreen(std::make_unique<ScoreScreen>(!success));
    EndSong(false);
    return false;
}

void Game::TutorialRestart(int64_t t) {
    MissionNode* mission = t_CurrentMission;
    Song* song = t_CurrentSong;
    if (Editing() != 0 || !mission || !mission->IsTutorial() || !song) return;
    const auto& sections = m_Track->m_TutorialSections;
    Car& rig = m_PlayerRigs[0];
    const double beat = song->SamplesToPosition(t);
    // The rig's miss count is the tutorial's; a checkpoint resets it and the
    // run of consecutive misses.
    // 1. The checkpoint passed last.
    for (size_t i = static_cast<size_t>(std::max(m_TutorialCheckpoint + 1, 0)); i < sections.size(); ++i) {
        if (sections[i].first.value < beat) {
            m_TutorialCheckpoint = static_cast<int32_t>(i);
            rig.m_MissCount = 0;
            rig.m_ConsecutiveMisses = 0;
            break;
        }
    }
    // 2. Too many misses: back to the section of the last note, a second after it.
    const int32_t limit = m_AccessibleTimingMode ? 5 : 2;
    // The third miss triggers the restart, or the sixth in accessible timing mode. A pending fade
    // blocks a second trigger.
    if (!m_CheckpointFadeOut.load() && rig.m_MissCount > limit) {
        int64_t last = 0;
        // Commands are taken in time order, so the loop can stop at the first one after t. If no
        // note has passed, last stays 0.
        for (const auto& command : song->m_PlayerCommands[0]) {
            if (command->GetTime() > t) break;
            if (command->m_NoteCount > 0) last = command->GetTime();
        }
        const double lastBeat = song->SamplesToPosition(last);
        for (const auto& section : sections) {
            // Both bounds are exclusive: a note exactly on a section's edge does not select that
            // section.
            if (section.first.value < lastBeat && lastBeat < section.second.value) {
                m_CheckpointFadeOut.store(true);
                m_CheckpointFadeOutStart.store(last);
                const double seconds = song->PositionToSeconds(section.first.value);
                // A section starting at 12.5 seconds gives 551250 samples.
                m_CheckpointFadeInStart.store(static_cast<int64_t>(seconds * 44100.0));
                m_TutorialRestartMs = GetClockMilliseconds();
                ++m_TutorialRestarts;
                Narrator::Get().Narrate("try again", false, true, false);
                break;
            }
        }
    }
    // 3. A second after that note, the jump.
    if (m_CheckpointFadeOut.load() && t > m_CheckpointFadeOutStart.load() + 44100) {
        rig.m_MissCount = 0;
        rig.m_ConsecutiveMisses = 0;
        // The jump lands one second before the section, at 507150 for a start of 551250. The fade
        // flag is cleared afterwards, which lets misses trigger again.
        SkipToSongTime(m_CheckpointFadeInStart.load() - 44100, true);
        m_CheckpointFadeOut.store(false);
    }
}

void Game::CheckRestartSong() {
    // The exchange takes the request and clears it in one step, so several requests before this
    // call cause one restart.
    if (!g_RestartSongRequested.exchange(false)) return;
    const auto [allowed, reason] = CanRestartWithReason();
    if (!allowed) {
        MessageChannel& channel = GetNarratedChannel();
        channel.narrate = true;
        channel << reason + "\n";
        return;
    }
    Song* song = t_CurrentSong;
    // The audio thread is given no song while the position and editor state change. The pointer
    // kept in song is handed back once the seek is done.
    MainToAudioEvent(AudioThreadEvent(Event_SetCurrentSong, nullptr));
    Logger::Get() << "restartSong\n";
    // (Our voices keep no finished flag: a restarted song plays them afresh.)
    SetCurrentEditor(nullptr);
    g_AutoPlay = false;
    Pause(true, false, false);
    const int64_t rate = m_MixSampleRate.load();
    // Practice restarts two seconds before the restart point if one is set. Otherwise the song
    // gets a two second lead-in: at a mix rate of 48000 it starts at -96000.
    if (m_PracticeMode && m_RestartPointSet && song)
        SeekSong(song->PositionToSamples(m_RestartPoint.value) - 2 * rate);
    else
        SeekSong(-2 * rate);
    Pause(false, false, false);
    DoRendererEvent(RenderEvent_ClearParticles, nullptr, true);
    MainToAudioEvent(AudioThreadEvent(Event_SetCurrentSong, song));
    StartSong();
}
