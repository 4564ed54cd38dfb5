// The mission grid's main-thread work per frame over a large campaign.
#include <benchmark/benchmark.h>

#include <SFML/Window/Event.hpp>

#include <memory>
#include <string>

#include "BenchGame.h"
#include "audio/Mixer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "library/RecordingCanvas.h"
#include "song/SongNote.h"
#include "support/MissionMaps.h"

namespace {

// 150 missions in rows of ten, two grid units apart across and three down, each
// after up to three of the row above; every one open, the first holding gold.
void FillBenchGrid() {
    testsupport::ClearMissionMaps();
    MissionList& missions = g_CampaignMissions["Default"];
    for (int i = 0; i < 150; ++i) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = "M" + std::to_string(i);
        mission->m_Title = "Mission " + std::to_string(i);
        mission->m_Coordinates[0] = static_cast<float>(2 * (i % 10));
        mission->m_Coordinates[1] = static_cast<float>(3 * (i / 10));
        mission->m_States[1] = i % 3 == 0 ? 2 : -1;
        mission->m_AvailableByDefault = true;
        for (int p = 1; p <= 3 && i - 10 * p >= 0; ++p) mission->m_Prerequisites.push_back(missions[i - 10 * p].get());
        g_CampaignMissionsByName["Default"][mission->m_Name] = mission.get();
        missions.push_back(std::move(mission));
    }
    RefreshMissionGrid();
}

sf::Event BenchKey(sf::Keyboard::Key code) {
    sf::Event e{};
    e.type = sf::Event::KeyPressed;
    e.key.code = code;
    return e;
}

void DrainNotes() {
    for (SongNote note; g_NoteQueue.try_dequeue(note);) {
    }
}

}  // namespace

static void BM_Campaign_MissionScreenUpdate150Missions(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    FillBenchGrid();
    MissionScreen screen(false);
    screen.SetUp();
    bool right = true;
    for (auto _ : state) {
        // Fifteen keys and fifteen pad buttons the grid ignores, and one move.
        game.m_FrameEvents.assign(15, BenchKey(sf::Keyboard::Z));
        game.m_FrameEvents.push_back(BenchKey(right ? sf::Keyboard::Right : sf::Keyboard::Left));
        game.m_FrameControllerEvents.assign(16, ControllerEvent{0, 0, 20});
        screen.m_ScrollX.store(g_MissionGrid[static_cast<size_t>(screen.SelectedIndex())]->m_Coordinates[0]);
        screen.Update();
        right = !right;
        state.PauseTiming();
        DrainNotes();
        state.ResumeTiming();
    }
    game.m_FrameEvents.clear();
    game.m_FrameControllerEvents.clear();
    testsupport::ClearMissionMaps();
}
BENCHMARK(BM_Campaign_MissionScreenUpdate150Missions)->Unit(benchmark::kMicrosecond);

static void BM_Campaign_CountCompletedObjectives150Missions(benchmark::State& state) {
    BenchGame bench;
    FillBenchGrid();
    MissionScreen screen(false);
    for (auto _ : state) {
        CountCompletedObjectives();
        screen.RefreshSelectedMissionInfo();
    }
    benchmark::DoNotOptimize(bench.game->m_CurrentCampaign->m_CompletedObjectiveCounts[1]);
    testsupport::ClearMissionMaps();
}
BENCHMARK(BM_Campaign_CountCompletedObjectives150Missions)->Unit(benchmark::kMicrosecond);

namespace {

// One bonus objective per mission at standard, every other one achieved: a pip
// or two under each node.
class BenchBonus : public MissionRequirement {
public:
    explicit BenchBonus(bool done) {
        m_Tier = 1;
        m_Bounty = 10;
        m_Completed = done;
    }
    int Evaluate(Car&) override { return -1; }
    std::unique_ptr<MissionRequirement> Clone() const override { return std::make_unique<BenchBonus>(*this); }
};

void AddBenchPips() {
    int i = 0;
    for (const auto& mission : g_CampaignMissions["Default"])
        mission->m_OptionalRequirements.push_back(std::make_shared<BenchBonus>(++i % 2 == 0));
}

}  // namespace

// The render thread's frame over 150 nodes (one to three links each, pips, 50
// medals) into a recording canvas: the mission-list lock is held all of it.
// At most 2 ms.
static void BM_Campaign_MissionScreenDraw150Nodes(benchmark::State& state) {
    BenchGame bench;
    Game& game = *bench.game;
    game.m_windowWidth = 1280;
    game.m_windowHeight = 720;
    game.m_LayoutWidth = 1152;
    FillBenchGrid();
    AddBenchPips();
    MissionScreen screen(false);
    screen.SetUp();
    // The middle of the grid: most nodes near enough to be drawn.
    screen.SelectedIndex() = 75;
    RecordingCanvas canvas;
    canvas.pieces.reserve(4096);
    size_t pieces = 0;
    for (auto _ : state) {
        canvas.pieces.clear();
        screen.Draw();
        pieces = canvas.pieces.size();
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    testsupport::ClearMissionMaps();
}
BENCHMARK(BM_Campaign_MissionScreenDraw150Nodes)->Unit(benchmark::kMicrosecond);

// The help over 150 missions: the description's four neighbour probes and the
// counts. At most 100 us.
static void BM_Campaign_NarrateHelp150Missions(benchmark::State& state) {
    BenchGame bench;
    FillBenchGrid();
    AddBenchPips();
    MissionScreen screen(false);
    screen.SelectedIndex() = 75;
    size_t length = 0;
    for (auto _ : state) {
        const std::string text = screen.HelpText();
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["chars"] = static_cast<double>(length);
    testsupport::ClearMissionMaps();
}
BENCHMARK(BM_Campaign_NarrateHelp150Missions)->Unit(benchmark::kMicrosecond);
