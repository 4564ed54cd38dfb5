// Switching the current song and turning it into a running race.
#include <SFML/Graphics/RenderWindow.hpp>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "audio/AudioOutput.h"
#include "audio/AudioThreadEvent.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/Editor.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "render/DialogParticle.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

void Game::SetCurrentSong(Song* song) {
    Logger::Get() << "SETTING CURRENT SONG TO " << static_cast<const void*>(song) << " "
                  << (song ? song->GetName() : std::string("null")) << "\n";
    // Render thread, audio thread, then this one: no thread draws or mixes a
    // song this thread has already dropped.
    DoRendererEvent(RenderEvent_SetSong, song, true);
    MainToAudioEvent(AudioThreadEvent(Event_SetCurrentSong, song));
    t_CurrentSong = song;
    for (Editor* editor : m_Editors)
        if (editor) editor->ClearUndoHistory();
}

void Game::ResetPlayerCars() {
    for (int i = 0; i < 2; ++i) {
        Car& car = m_PlayerRigs[i];
        car.m_PlayerIndex = i;
        RelaxedStore(car.m_Active, i < m_NumPlayers);
        car.ResetForRace(-1);
    }
    ResetEditors();
}

void Game::ResetEditors() {
    for (Editor* editor : m_Editors)
        if (editor) editor->OnPlayersReset();
}

void Game::ApplyDialogWindow(double& first) {
    // An event a box of the last race raised as it ended belongs to that race.
    (void)m_QueuedDialogEvents.TakeAll();
    std::lock_guard<std::mutex> lock(m_DialogMutex);
    if (!t_CurrentMission) *m_DialogLines = nullptr;
    if (!m_DialogLines->is_array()) return;
    const Song* song = t_CurrentSong;
    for (const nlohmann::json& entry : *m_DialogLines) {
        if (!entry.is_object()) continue;
        auto narrationOnly = entry.find("narrationOnly");
        if (narrationOnly != entry.end() && narrationOnly->is_boolean() && narrationOnly->get<bool>() &&
            m_Narration != 1)
            continue;
        bool timed = true;
        const float z = ReadOnEventTrigger(entry, song, timed);
        // A line that waits for an event has no time: it neither starts nor
        // lengthens the race.
        if (!timed || !std::isfinite(z)) continue;
        first = std::min(first, static_cast<double>(z));
        double d = 0.0;
        auto duration = entry.find("duration");
        if (duration != entry.end() && duration->is_number()) d = duration->get<double>();
        if (!std::isfinite(d)) d = 0.0;
        const double endSeconds = std::clamp(d + static_cast<double>(z), -1.0e9, 1.0e9);
        const auto end = static_cast<int64_t>(endSeconds * 44100.0);
        if (end > m_RaceEndSample) m_RaceEndSample = end;
    }
}

void Game::StartSong() {
    Logger& log = Logger::Get();
    Song* song = t_CurrentSong;
    if (!song) {
        log << "StartSong() without a current song\n";
        return;
    }
    MissionNode* mission = t_CurrentMission;

    // 1.-2. Practice mode and the per-race values.
    if (mission || m_CurrentCourse) RelaxedStore(m_PracticeMode, false);
    PracticeModeLabel();
    // The render thread adjusts both while it draws.
    RelaxedStore(m_AutoDrawDistanceTarget, 1000.0f);
    RelaxedStore(m_AutoDrawDistance, 1000.0f);
    m_CueGain.store(1.0f);
    m_MusicBalance.store(0.0f);

    // 3. The song's limiter loudness.
    const LimiterSettings& limits = song->m_SongData ? song->m_SongData->m_AudioSettings : m_DefaultLimiterSettings;
    m_LowLimiter.SetLoudness(limits.m_Bands[LimiterSettings::kLow].limitLoudness);
    m_MidLimiter.SetLoudness(limits.m_Bands[LimiterSettings::kMid].limitLoudness);
    m_HighLimiter.SetLoudness(limits.m_Bands[LimiterSettings::kHigh].limitLoudness);

    // 4.-5. Race statistics and the tutorial's checkpoint state; the hit
    // flashes go once the game is no longer drawn (below).
    m_TwoPlayerGap = 0;
    m_MainThreadTimes.clear();
    m_InputPollIntervals.clear();
    m_LastMainThreadUpdateTimeFrame = 0;
    {
        std::lock_guard<std::mutex> lock(m_RenderThreadTimesLock);
        m_RenderThreadTimes.clear();
        m_LastRenderThreadUpdateTimeFrame = 0;
    }
    m_ButtonsTutorialStep = 0;
    m_FightMeter = 5.0f;
    m_FightStamp = -441000;
    m_FeatureEffect.store(1.0f);
    m_LastSteeringCue = 0;
    m_CallFlash.store(false);
    m_CheckpointFadeOut.store(false);
    m_CheckpointFadeInStart.store(-8820000);
    m_CheckpointFadeOutStart.store(0);
    m_TutorialResetScreenStamp = -1;
    m_TutorialCheckpoint = -1;

    // 6.-7. The cursor goes; the boost tutorial's switch.
    if (m_Window) m_Window->setMouseCursorVisible(false);
    m_CursorShown = false;
    const int32_t* missionDifficulty = CurrentMissionDifficulty();
    m_BoostDisabledForTutorial = mission && mission->m_BoostTutorial && missionDifficulty && *missionDifficulty == 1;
    m_HighlightHealth = false;
    m_HighlightBoostCharges = false;

    // 8.-10.
    log << "StartSong()\n";
    log << "\tvideo offset: " << m_DrawTimingAdjustmentMS << " (with buffer: " << VideoOffsetWithBufferMs() << ") "
        << "input: " << m_ButtonTimingAdjustmentMS << " (with buffer: " << InputOffsetWithBufferMs() << ")\n";
    log << "\tstop drawing the game\n";
    // The render thread takes one event a frame: the stop goes first, so the
    // start waits out only the frame being drawn, not one more race frame
    // drawn for an event ahead of it. The flashes are cleared before the race
    // is drawn again all the same.
    DoRendererEvent(RenderEvent_SetDrawGame, nullptr, true);
    DoRendererEvent(RenderEvent_ClearHitFlashes, nullptr, false);
    log << "\tstop all sounds\n";
    SoundEffectPlayer::Get().StopAll();

    // 11. The coins rigs dropped last race go; the other lane objects sound again.
    {
        ProtectedObjectAccess lanes(m_Track->m_LaneObjectMutex, m_Track->m_LaneObjects);
        auto& nodes = lanes->m_Nodes;
        for (size_t i = nodes.size(); i-- > 0;)
            if (nodes[i].m_Value.m_Type == 7) nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
        for (auto& node : nodes) node.m_Value.StartLoopSounds();
    }

    // 12.-13.
    log << "\tturn key repeat off\n";
    DoRendererEvent(RenderEvent_SetKeyRepeat, nullptr, false);
    m_KeyRepeatActive = false;
    SetJudgementWindows();
    log << "\tstop playing\n";
    MainToAudioEvent(AudioThreadEvent(Event_ClearAllVoices, nullptr));

    // 14. Note models and placements.
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int p = 0; p < players; ++p) {
        log << "\tcreate zig zag models\n";
        BuildZigZagModels(p);
        log << "\tcreate hold models\n";
        BuildHoldRibbons(p);
        log << "\tcreate magic line models\n";
        BuildMagicLineModels(p);
        CreateButton4Models(p);
        m_Track->PlaceNoteTransforms(p, *song);
    }
    m_Track->PrepareForSongStart(*song);

    // 15.-17. The dialog window and a course's opening line.
    {
        std::lock_guard<std::mutex> lock(m_DialogMutex);
        m_NextDialogLine = 0;
    }
    m_RaceEndSample = m_SongEndSample;
    double first = -3.0;
    ApplyDialogWindow(first);
    if (m_CurrentCourse && m_CourseSongIndex == 0 && m_RaceMode == 2) {
        auto* line = new DialogParticle("Beat the pace car to progress", "", 4.0f);
        AddParticle(line);
        line->Narrate();
        first = -6.0;
    }
    PlaceCourseComboSetPiece(song, 0.0f, false);

    // 19. Where the song starts.
    int64_t s = static_cast<int64_t>(first * 44100.0);
    PlayAnnouncerEvent("TrackStart", 0.0f, false);
    if (!song->m_PlayerCommands[0].empty()) s = std::min(s, song->m_PlayerCommands[0].front()->m_Time - 44100);
    if (m_PracticeMode && m_RestartPointSet) s = song->PositionToSamples(m_RestartPoint.value) - 88200;
    {
        // A running output would write its own position back over the new one.
        const bool holdOutput = !m_Paused && m_AudioRunning.load();
        if (holdOutput) {
            PostAudioEvent(AudioThreadEvent(Event_Pause, nullptr), true);
            // Song time reads the start until the resumed output has published it.
            m_OutputPositionStale.store(true, std::memory_order_relaxed);
        }
        m_SongSamplePosition.store(s);
        ResyncCommandCursor();
        if (holdOutput) PostAudioEvent(AudioThreadEvent(Event_Unpause, nullptr), false);
    }
    m_SimulatedSample = s;
    m_TickSample = s;
    if (mission && m_CurrentCampaign)
        if (int32_t* tier = CurrentRigTier()) *tier = m_CurrentCampaign->HighestUnlockedRigClass();

    // 20.-21. The player rigs, and the race's flags.
    log << "\treset player cars\n";
    ResetPlayerCars();
    for (Car& car : m_PlayerRigs) car.SyncClock(s, s, 44100);
    m_QuitSongRequested = false;
    m_SongFinished.store(false);
    RelaxedStore(m_RaceResult, int32_t{-1});
    g_AutoPlay = false;
    g_EditorOpen = false;
    m_ScoreEligible = true;
    log << "\tunpause\n";

    // 22. A user track without notes at the player's level opens in the song editor.
    bool hasNotes = false;
    for (const auto& command : song->m_PlayerCommands[0])
        for (const SongNote& note : command->m_Notes)
            if (note.m_ButtonType != -1) hasNotes = true;
    if (song->m_SongData && song->m_SongData->IsUserTrack() && !hasNotes && m_SongEditor) {
        Pause(true, false, false);
        SeekSong(0);
        g_EditorCursor = Position(0.0f);
        g_EditorAnchor = Position(0.0f);
        SetCurrentEditor(m_SongEditor.get());
        g_AutoPlay = true;
        m_ScoreEligible = false;
    } else {
        Pause(false, false, false);
        SetCurrentEditor(nullptr);
        m_RegenerateCommandsOnUnpause = true;
    }

    // 23.
    m_SongFinishedMs.store(0);
    m_FinishSongTime = 0;
    for (SongNote& memory : m_HitSoundTable) {
        memory = SongNote{};
        memory.m_LoopsLeft = -1;
        memory.m_ButtonType = -1;
    }
    StartHighlightFade(sf::Color(255, 255, 255, 255), -1, true);

    // 24.-32. The computer rigs and the players' looks.
    SetUpRivalCars(s);

    // 33.-35.
    log << "\tresume drawing the game\n";
    DoRendererEvent(RenderEvent_SetDrawGame, reinterpret_cast<void*>(uintptr_t{1}), true);
    if (mission && missionDifficulty) mission->m_Attempts[std::clamp(*missionDifficulty, 0, 3)] += 1;
    m_HudScoreRun = m_RaceMode == 1 && !mission;

    // 36. The intro prompt measures from the start tick: m_SongTime is still
    // the last iteration's.
    if (!m_Paused && !m_CurrentEditor && m_FirstNoteSample - m_TickSample > 198450 &&
        (!mission || mission->CanSkipIntro())) {
        GetScreenChannel().enabled = true;
        GetScreenChannel() << "PRESS BOOST TO SKIP THE INTRO\n";
    }

    // 37.-38.
    for (Editor* editor : m_Editors)
        if (editor) editor->OnSongStart();
    for (Editor* editor : m_Editors)
        if (editor) editor->OnPlaybackStart();
    // The render thread is drawing again and fades the race in from it.
    RelaxedStore(m_SongStartMs, GetClockMilliseconds());
}
