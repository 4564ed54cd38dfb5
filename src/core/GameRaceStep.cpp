// The race step's pieces around the 60 Hz ticks: call-and-response beat flags
// and flashes, the race finish, the steering cues, the playback speed and the
// once-a-second timing sample.
#include <algorithm>
#include <cmath>

#include "core/Game.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"

void Game::UpdateCallBeatFlags(int64_t t) {
    Song* song = t_CurrentSong;
    if (m_GameMode != 1 || !song || !CurrentSongData()) return;
    const double beat = std::floor(song->SamplesToPosition(t));
    bool flag = false;
    if (beat >= 0.0 && beat < static_cast<double>(m_CallBeatBits.size()))
        flag = m_CallBeatBits[static_cast<size_t>(beat)];
    m_CallBeat = flag;
    for (const Car& rig : m_PlayerRigs)
        if (rig.m_BoostHeld) flag = false;
    m_CallFlash.store(flag);
}

void Game::CheckRaceFinish(int64_t t) {
    const auto lead = static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
    // The list may not change while it is walked: rigs are only made and
    // destroyed by the race start and the entity pass.
    for (Car* rig : g_Cars) {
        if (!rig || rig->IsDead() || !rig->m_Active || rig->m_Finished) continue;
        if (rig->ToCarTime(t) <= m_RaceEndSample + lead) continue;
        rig->m_Place = rig->GetRacePosition(t);
        // What the place reads from now on.
        rig->m_FinalPlace = rig->m_Place;
        rig->m_Finished = true;
        const ClockRecord& clock = rig->m_RaceClock;
        rig->m_FinishRaceTime =
            clock.base + static_cast<int64_t>(static_cast<float>(clock.rate) * static_cast<float>(t - clock.start) / 44100.0f);
        rig->m_FinishStamp = t;
        if (!rig->IsPlayer()) continue;
        for (Car* rival : m_ComputerCars) {
            if (!rival || rival->m_PlaceAtPlayerFinish.set) continue;
            rival->m_PlaceAtPlayerFinish = {rival->GetRacePosition(t), true};
        }
    }
}

void Game::PlaySteeringCues(float beat) {
    if (m_RaceMode == 1 || (m_GameMode != 1 && m_GameMode != 2)) return;
    const int v = static_cast<int>(m_Track->m_Curvature.ValueAt(Position(beat)));
    if (v == m_LastSteeringCue) return;
    m_LastSteeringCue = v;
    switch (v) {
        case 0: race::PlaySound("StraightCue", -1, 1.0f, 1.0f, 0.0f); break;
        case 1: race::PlaySound("TurnCue", -1, 1.0f, 1.0f, -1.0f); break;
        case 2: race::PlaySound("TurnCue", -1, 1.0f, 1.0f, 1.0f); break;
        default: break;
    }
}

void Game::RefreshGameSpeed() {
    m_CurrentGameSpeed.store(CurrentGameSpeed());
    SetJudgementWindows();
}

void Game::AddCallResponseFlashes(int64_t t) {
    Song* song = t_CurrentSong;
    if (m_GameMode != 1 || !m_CallFlash.load() || !song) return;
    const auto vo = static_cast<int64_t>(-(static_cast<double>(VideoOffsetWithBufferMs()) / 1000.0) * 44100.0);
    const int64_t fd = m_SongTime - m_PreviousSongTime;
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int p = 0; p < players; ++p) {
        Car& rig = m_PlayerRigs[p];
        const double pos = song->SamplesToPosition(t + vo);
        const double scroll = std::trunc(song->GetScrollRate(pos, rig));
        const int64_t ahead = song->PositionToSamples(pos + scroll);
        int first = 0, last = -1, nearest = -1;
        if (!song->FindCommandsInRange(ahead - fd, ahead, first, last, nearest, p)) continue;
        auto& commands = song->m_PlayerCommands[p];
        for (int i = std::max(first, 0); i <= last && i < static_cast<int>(commands.size()); ++i)
            for (const SongNote& note : commands[static_cast<size_t>(i)]->m_Notes)
                if (note.m_ButtonType != -1) AddButtonFlash(p, note, rig, m_SongTime, true, true, false);
    }
}

void Game::TakeTimingSample(int64_t t, int64_t tp) {
    if (t - m_LastMainThreadUpdateTimeFrame <= 44100) return;
    m_MainThreadTimes.push_back(static_cast<float>(t - tp) / 44100.0f * 1000.0f);
    m_LastMainThreadUpdateTimeFrame = t;
}
