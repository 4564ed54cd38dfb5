#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <memory>

#include "core/Game.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "render/Particle.h"
#include "song/Song.h"

namespace {

// A Game and a hand-made 120 BPM song with `notes` column notes every `step`
// samples, cycling through the four columns, for one or two players.
struct JudgementBenchRace {
    JudgementBenchRace(int notes, int64_t step, int players) : game(std::make_unique<Game>()) {
        g_Game = game.get();
        const nlohmann::json tempo = nlohmann::json::parse(
            R"({"bpmChanges": [{"p": 0, "v": 120, "i": 0}], "gameSpeedChanges": [{"p": 0, "v": 1}], "pauses": []})");
        for (EditableFloatTimeline* t : {&entry.m_BPMChanges, &entry.m_GameSpeedChanges, &entry.m_Pauses})
            t->FromJson(tempo);
        song = std::make_unique<Song>(&entry);
        song->RebuildTempoMap();
        t_CurrentSong = song.get();
        game->m_NumPlayers = players;
        game->m_SongEndSample = notes * step;
        for (int p = 0; p < players; ++p) {
            Car& rig = game->m_PlayerRigs[p];
            rig.m_PlayerIndex = p;
            rig.m_Active = true;
            rig.SetUpStats();
            rig.m_Health = rig.GetMaxHealth();
            rig.m_Judgements.m_Notes = notes;
            for (int i = 0; i < notes; ++i) {
                const int64_t t = 44100 + i * step;
                auto command = std::make_unique<SongCommand>(t, Position(static_cast<float>(song->SamplesToPosition(t))));
                SongNote note;
                note.m_ButtonType = i % 4;
                note.m_NoteTime = t;
                command->m_Notes.push_back(note);
                command->m_NoteCount = 1;
                command->m_Notes[0].m_Command = command.get();
                song->m_PlayerCommands[p].push_back(std::move(command));
            }
        }
        g_JudgementWindows = BaseJudgementWindows(0);
    }
    ~JudgementBenchRace() {
        ClearParticles();
        t_CurrentSong = nullptr;
        song.reset();
        game.reset();
        g_Game = nullptr;
    }
    SongData entry;
    std::unique_ptr<Game> game;
    std::unique_ptr<Song> song;
};

void ResetNotes(Song& song) {
    for (auto& list : song.m_PlayerCommands)
        for (auto& command : list)
            for (SongNote& note : command->m_Notes) {
                note.m_Hit = false;
                note.m_Missed = false;
                note.m_Judgement = 0;
            }
}

void ResetRig(Car& rig) {
    rig.m_SpeedEffects.clear();
    rig.m_Offsets.clear();
    for (SideNoteQueue& queue : rig.m_SideNoteQueues)
        for (SongNote n; queue.notes.try_dequeue(n);) {
        }
    rig.m_Health = rig.GetMaxHealth();
}

}  // namespace

// One press judged on a dense 2000-note song (a note every 0.05 s), the press
// on its note's time: a SYNCHRONIZED hit with its combo, speed and popup.
static void BM_Race_HitUpdateDense2000(benchmark::State& state) {
    constexpr int kNotes = 2000;
    constexpr int64_t kStep = 2205;
    JudgementBenchRace race(kNotes, kStep, 1);
    Car& rig = race.game->m_PlayerRigs[0];
    int i = 0;
    for (auto _ : state) {
        if (i == kNotes) {
            state.PauseTiming();
            ResetNotes(*race.song);
            ResetRig(rig);
            ClearParticles();
            i = 0;
            state.ResumeTiming();
        }
        const int64_t t = 44100 + i * kStep;
        race.game->HitUpdate(0, rig, i % 4, t, t - 441, PressModifiers{}, false);
        ++i;
    }
    state.counters["sync"] = rig.m_Judgements.m_Sync.Load();
}
BENCHMARK(BM_Race_HitUpdateDense2000);

// The five missed-note steps of one main-loop iteration, two players, the
// cursor in the middle of the song: the walk back over the notes of the last
// 2W + 1 s, every one of them already judged.
static void BM_Race_MissedNoteSteps(benchmark::State& state) {
    constexpr int kNotes = 2000;
    constexpr int64_t kStep = 2205;
    JudgementBenchRace race(kNotes, kStep, 2);
    Game& game = *race.game;
    const int64_t t = 44100 + (kNotes / 2) * kStep;
    game.m_CommandCursor = kNotes / 2;
    game.CheckMissedNotes(t, 0.0f);  // everything behind is missed once
    ClearParticles();
    for (auto _ : state) {
        game.CheckMissedNotes(t, 0.0f);
        game.CheckMissedHolds(t, t - 735);
        game.CheckMissedLaneThings(t);
        game.CheckCompletedLanes(t);
        game.UpdateCurrentBoostLanes(t);
    }
    state.counters["missed"] = game.m_PlayerRigs[0].m_Judgements.m_Miss.Load();
}
BENCHMARK(BM_Race_MissedNoteSteps);
