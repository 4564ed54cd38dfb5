// Switching the current song, starting a race (start position, rivals, rig
// reset) and ending it, on a windowless Game with a stand-in render thread that
// acknowledges waited events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "audio/Mixer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/MainLoop.h"
#include "race/Judgement.h"
#include "core/ProtectedObjectAccess.h"
#include "editors/EditorCommand.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "graphics/GraphicsBase.h"
#include "library/Course.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "race/Entity.h"
#include "race/rivals/AttackerType.h"
#include "race/rivals/BlockerType.h"
#include "race/rivals/PaceCarBehavior.h"
#include "race/rivals/PatrolBehavior.h"
#include "race/rivals/PatrolType.h"
#include "race/rivals/RaceBehavior.h"
#include "race/rivals/RacerType.h"
#include "race/rivals/StayAheadBehavior.h"
#include "race/rivals/StayAheadType.h"
#include "render/DialogParticle.h"
#include "render/Particle.h"
#include "render/RaceOverlayPlan.h"
#include "song/Song.h"
#include "song/SongCommand.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/RaceRecorder.h"
#include "ui/RecordingNarrator.h"
#include "ui/Screen.h"
#include "ui/SongLoadingScreen.h"
#include "screens/ScoreScreen.h"
#include "core/MessageChannel.h"
#include "support/TestSupport.h"

namespace {

// An editor that counts what the race start and the song switch ask of it.
class CountingEditor : public Editor {
public:
    void OnSongStart() override { ++started; }
    void OnPlaybackStart() override { ++playback; }
    int started = 0, playback = 0;
};

// A campaign that records its song-end hooks.
class RecordingCampaign : public Campaign {
public:
    // Each hook appends the rig it was given, so a test can compare the whole list: which rigs, in
    // what order, and that no call came twice. The campaigns are locals of the tests, so a test
    // sets m_CurrentCampaign back to null before it returns.
    void OnSongEnd(Car& rig) override { ended.push_back(&rig); }
    void OnSongAbandon(Car& rig) override { abandoned.push_back(&rig); }
    void OnRigReset(Car& rig) override { reset.push_back(&rig); }
    std::vector<Car*> ended, abandoned, reset;
};

struct RenderRecord {
    int kind = 0;
    bool wait = false;
    std::set<std::string> include, exclude;
    // The event's pointer was set (drawing on, for RenderEvent_SetDrawGame).
    bool on = false;
};

}  // namespace

// A Game with an in-memory song at 60 BPM (one beat a second) current on this
// thread, and a render thread stand-in that records and acknowledges events.
class RaceStart : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::MakeGameWithSong(m_Game, m_Entry, m_Song, 60.0f);
        m_Entry->m_Name = "Test Song";
        // The race end expected throughout follows from this value: 10 s, sample 441000, unless a
        // dialog line runs longer.
        m_Game->m_SongEndSample = 10 * kSecond;
        m_Game->m_FirstNoteSample = 0;
        m_Game->m_RaceMode = 2;
        m_Game->m_RendererRunning = true;
        m_Render = std::thread([this] {
            while (!m_Stop) {
                RenderEvent event;
                if (m_Game->TakeRendererEvent(event)) {
                    RenderRecord record{event.m_Type, event.m_Wait, {}, {}, event.m_UserData != nullptr};
                    if (event.m_Type == RenderEvent_UnloadTagged && event.m_UserData) {
                        const auto* filter = static_cast<const TagFilter*>(event.m_UserData);
                        record.include = filter->include;
                        record.exclude = filter->exclude;
                    }
                    // Stored before the acknowledgement, so a song switch that waited for its
                    // event finds the new pointer here as soon as it returns.
                    if (event.m_Type == RenderEvent_SetSong) m_RenderSong = static_cast<Song*>(event.m_UserData);
                    {
                        // The lock's block ends before the acknowledgement: a sender released by
                        // it can call RenderEvents() at once, find this record and not wait for
                        // the mutex.
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        m_RenderEvents.push_back(record);
                    }
                    m_Game->AcknowledgeRendererEvent(event);
                }
                // Tested once a turn, apart from the events, so plans go on while the main thread
                // sends nothing.
                if (m_PlanOverlays.load()) {
                    (void)m_Game->PlanRaceOverlays();
                    // Counted after the plan returns, so m_Plans holds finished plans; the overlay
                    // test relies on that.
                    m_Plans.fetch_add(1);
                }
                std::this_thread::yield();
            }
        });
    }
    void TearDown() override {
        m_Stop = true;
        m_Render.join();
        m_Game->m_RendererRunning = false;
        m_Game->m_CurrentScreen.reset();
        m_Game->m_ScreensToDelete.clear();
        ClearParticles();
        // The note queue is global, so notes left by this test would otherwise be found by the
        // next one that drains it.
        for (SongNote n; g_NoteQueue.try_dequeue(n);) {
        }
        // Tests point this at a MissionNode on their own stack, which is already gone when
        // TearDown runs.
        t_CurrentMission = nullptr;
        t_CurrentSong = nullptr;
        g_AutoPlay = false;
        g_RestartSongRequested = false;
        m_Game.reset();
        g_Game = nullptr;
    }

    // A command with one note of a column at t.
    void AddCommand(int64_t t, int type = 0, int player = 0) {
        // At 60 BPM a beat lasts 44100 samples, so the sample divided by kSecond is the beat: t =
        // 88200 gives Position 2.0.
        auto command = std::make_unique<SongCommand>(t, Position(static_cast<float>(t) / kSecond));
        SongNote note;
        note.m_ButtonType = type;
        command->m_Notes.push_back(note);
        // With type -1 the command still stores its note but counts none.
        command->m_NoteCount = type == -1 ? 0 : 1;
        // Appended as given, without sorting, so callers add commands in rising time.
        m_Song->m_PlayerCommands[player].push_back(std::move(command));
    }
    std::vector<RenderRecord> RenderEvents() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_RenderEvents;
    }
    // Rig times at the start sample of every computer rig, less the start.
    std::vector<int64_t> RivalOffsets() const {
        // Listed in the order of m_ComputerCars, positive for a rig ahead of the start. A rival
        // whose clock reads -123480 at a start of -132300 gives 8820, which is 0.2 s ahead.
        std::vector<int64_t> out;
        for (const Car* car : m_Game->m_ComputerCars) out.push_back(car->ToCarTime(m_Game->m_TickSample) - m_Game->m_TickSample);
        return out;
    }
    // Replaces the JSON the game already points at. A null value stands for no dialog, which is
    // also what the end of a race leaves.
    void SetDialog(const nlohmann::json& lines) { *m_Game->m_DialogLines = lines; }

    static constexpr int64_t kSecond = 44100;
    std::unique_ptr<Game> m_Game;
    std::unique_ptr<SongData> m_Entry;
    std::unique_ptr<Song> m_Song;
    // Joined in TearDown; a std::thread that is still joinable when destroyed ends the whole
    // program.
    std::thread m_Render;
    std::atomic<bool> m_Stop{false};
    std::mutex m_Mutex;
    std::vector<RenderRecord> m_RenderEvents;
    std::atomic<Song*> m_RenderSong{nullptr};
    // The stand-in plans the race overlays every turn, as the render thread does
    // each frame it draws the race.
    std::atomic<bool> m_PlanOverlays{false};
    std::atomic<int> m_Plans{0};
};

TEST_F(RaceStart, SwitchingGoesRenderAudioMainAndClearsTheUndoHistories) {
    CountingEditor editors[3];
    m_Game->m_Editors = {&editors[0], &editors[1], &editors[2]};
    // A command in each history: the song switch drops it.
    struct NoEdit : EditorCommand {
        // Edits nothing, so executing it has one effect that matters here: an entry in the
        // editor's history.
        void Do() override {}
        void Undo() override {}
    };
    for (CountingEditor& e : editors) e.ExecuteCommand(std::make_unique<NoEdit>());
    // The audio thread's stand-in echoes what the mixer takes.
    m_Game->m_AudioSetUp = true;
    m_Game->m_AudioThreadFinished = false;
    std::atomic<bool> stop{false};
    std::atomic<Song*> audioSong{nullptr};
    std::thread audio([&] {
        while (!stop) {
            AudioThreadEvent event;
            if (m_Game->m_MainToAudioEvents.try_dequeue(event)) {
                // Stored before the event is echoed, so whoever receives the echo already finds
                // the new song in audioSong.
                if (event.m_Kind == Event_SetCurrentSong) audioSong = static_cast<Song*>(event.Pointer());
                m_Game->m_AudioToMainEvents.enqueue(event);
            }
            std::this_thread::yield();
        }
    });
    // The fixture made the song current on this thread; cleared here, so that the check after the
    // switch shows the switch set it.
    t_CurrentSong = nullptr;
    testsupport::LogCapture capture;
    m_Game->SetCurrentSong(m_Song.get());
    EXPECT_EQ(t_CurrentSong, m_Song.get());
    EXPECT_EQ(m_RenderSong.load(), m_Song.get());
    EXPECT_EQ(audioSong.load(), m_Song.get());
    for (const CountingEditor& e : editors) EXPECT_EQ(e.HistorySize(), 0u);
    m_Game->SetCurrentSong(nullptr);
    stop = true;
    audio.join();
    m_Game->m_AudioSetUp = false;
    m_Game->m_AudioThreadFinished = true;
    // The editors are locals, so the game drops its pointers to them before they go out of scope.
    m_Game->m_Editors.clear();
    EXPECT_EQ(t_CurrentSong, nullptr);
    EXPECT_EQ(m_RenderSong.load(), nullptr);
    EXPECT_EQ(audioSong.load(), nullptr);
    const std::string log = capture.Text();
    // The later searches start from this line, so earlier mentions of the song or of SUCCESS
    // cannot satisfy the order checks.
    const size_t switching = log.find("SETTING CURRENT SONG TO ");
    const size_t name = log.find("Test Song", switching);
    const size_t success = log.find(" SUCCESS", switching);
    const size_t audioEvent = log.find("Event_SetCurrentSong", switching);
    ASSERT_NE(switching, std::string::npos) << log;
    EXPECT_LT(switching, name);
    EXPECT_LT(success, audioEvent) << log;
    EXPECT_NE(log.find("SETTING CURRENT SONG TO 0 null"), std::string::npos) << log;
}

// All rows run on one game, each start following the last, so a row sets every input it depends
// on: commands, mission, dialog, narration, course and practice point.
TEST_F(RaceStart, WhereTheSongStartsAndWhenTheRaceEnds) {
    struct Case {
        const char* name;
        std::vector<int64_t> commands;
        nlohmann::json dialog;  // with a mission current when not null
        // 1 reads narration-only lines aloud and 2 is narration off, so the same line at 12 s
        // extends the race with 1 and is ignored with 2.
        int narration = 2;
        bool course = false;
        int courseIndex = 0;
        float restartBeat = -1.0f;  // practice point
        // The usual start is 3 s before sample 0. A first command pulls it earlier when one second
        // before that command is earlier still: -110250 - 44100 = -154350, while a command at 0
        // would give -44100 and changes nothing. A dialog line at -5 s moves the start to the line
        // itself, -220500. A practice point starts two beats ahead: 8 s - 88200 = 264600.
        int64_t start;
        // The later of the song's end and the end of the last timed line: 12 s + 3 s = 15 s beats
        // the song's 10 s.
        int64_t raceEnd;
        bool paceLine;
    };
    const nlohmann::json line12 = {{"time", 12.0}, {"duration", 3}};
    const nlohmann::json narrationOnly = {{"time", 12.0}, {"duration", 3}, {"narrationOnly", true}};
    // Without a time this line has no end to count, so the race end stays at 10 s. Its row also
    // holds a bare 7, an entry that is not an object and has to be passed over.
    const nlohmann::json onEvent = {{"onEvent", "firstboost"}, {"duration", 3}};
    const nlohmann::json early = {{"time", -5.0}};
    const Case cases[] = {
        {"no commands", {}, nullptr, 2, false, 0, -1.0f, -132300, 10 * kSecond, false},
        {"first command at 2 s", {2 * kSecond}, nullptr, 2, false, 0, -1.0f, -132300, 10 * kSecond, false},
        {"first command at 0 s", {0}, nullptr, 2, false, 0, -1.0f, -132300, 10 * kSecond, false},
        {"first command at -2.5 s", {-110250}, nullptr, 2, false, 0, -1.0f, -154350, 10 * kSecond, false},
        {"a line at 12 s for 3 s", {}, nlohmann::json::array({line12}), 2, false, 0, -1.0f, -132300, 15 * kSecond,
         false},
        {"narration only, narration off", {}, nlohmann::json::array({narrationOnly}), 2, false, 0, -1.0f, -132300,
         10 * kSecond, false},
        {"narration only, narration 1", {}, nlohmann::json::array({narrationOnly}), 1, false, 0, -1.0f, -132300,
         15 * kSecond, false},
        {"a line waiting for an event", {}, nlohmann::json::array({onEvent, 7}), 2, false, 0, -1.0f, -132300,
         10 * kSecond, false},
        {"a line at -5 s", {}, nlohmann::json::array({early}), 2, false, 0, -1.0f, -5 * kSecond, 10 * kSecond, false},
        {"a course's first song", {}, nullptr, 2, true, 0, -1.0f, -6 * kSecond, 10 * kSecond, true},
        {"a course's later song", {}, nullptr, 2, true, 1, -1.0f, -132300, 10 * kSecond, false},
        {"a practice point at beat 8", {2 * kSecond}, nullptr, 2, false, 0, 8.0f, 8 * kSecond - 88200, 10 * kSecond,
         false},
    };
    // The game keeps plain pointers to both, so they are declared outside the loop and outlive
    // each start.
    Course course;
    MissionNode mission;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Song->m_PlayerCommands[0].clear();
        for (int64_t t : c.commands) AddCommand(t);
        // The lines count with a mission current, so rows without dialog run without one.
        t_CurrentMission = c.dialog.is_null() ? nullptr : &mission;
        SetDialog(c.dialog);
        m_Game->m_Narration = c.narration;
        m_Game->m_CurrentCourse = c.course ? &course : nullptr;
        m_Game->m_CourseSongIndex = c.courseIndex;
        // Derived from the beat: the default of -1 switches both practice flags off, and the
        // Position(-1) written below goes unused.
        m_Game->m_PracticeMode = c.restartBeat >= 0.0f;
        m_Game->m_RestartPointSet = c.restartBeat >= 0.0f;
        m_Game->m_RestartPoint = Position(c.restartBeat);
        // Particles stay in a global list, so the pace line of an earlier row would otherwise be
        // found again further down.
        ClearParticles();
        m_Game->StartSong();
        // Three positions have to agree at the start: the last tick, the sample simulated so far
        // and the audio position. If they differed, the first step would begin with a jump.
        EXPECT_EQ(m_Game->m_TickSample, c.start);
        EXPECT_EQ(m_Game->m_SimulatedSample, c.start);
        EXPECT_EQ(m_Game->m_SongSamplePosition.load(), c.start);
        EXPECT_EQ(m_Game->m_RaceEndSample, c.raceEnd);
        // Player rigs carry no offset, unlike the rivals, so their own time equals the song's.
        for (const Car& rig : m_Game->m_PlayerRigs) EXPECT_EQ(rig.ToCarTime(c.start), c.start);
        bool paceLine = false;
        {
            // The particle list is shared between threads, so it is walked under its mutex.
            std::lock_guard<std::recursive_mutex> lock(g_ParticleMutex);
            for (Particle* p : g_Particles)
                if (auto* line = dynamic_cast<DialogParticle*>(p))
                    paceLine = paceLine || line->m_RawText == "Beat the pace car to progress";
        }
        EXPECT_EQ(paceLine, c.paceLine);
    }
    // A mission or a course starts without practice mode.
    m_Game->m_CurrentCourse = nullptr;
    // The last row left its restart point at beat 8 and the practice flag is raised again, so a
    // start that honoured them would give 264600 instead of -132300.
    t_CurrentMission = &mission;
    m_Game->m_PracticeMode = true;
    m_Game->StartSong();
    EXPECT_FALSE(m_Game->m_PracticeMode);
    EXPECT_EQ(m_Game->m_TickSample, -132300);
}

// The prompt appears when the first note is more than 198450 samples, 4.5 s, after the start tick.
// The two rows lie on either side of that limit: 198451 shows it and exactly 198450 does not.
TEST_F(RaceStart, TheIntroPromptMeasuresFromTheStartTick) {
    for (const auto& [firstNote, shown] : std::vector<std::pair<int64_t, bool>>{{-132300 + 198451, true},
                                                                                 {-132300 + 198450, false}}) {
        std::unique_ptr<ScreenMessage> message;
        // Empties the queue, so a prompt queued by the first row is not counted for the second.
        while (m_Game->m_ScreenMessages.try_dequeue(message)) {
        }
        m_Game->m_FirstNoteSample = firstNote;
        // The last iteration's song time, long past: only the start tick counts.
        m_Game->m_SongTime = 100 * kSecond;
        // The song has no commands here, so the start is -132300 and the notes lie at 66151 and
        // 66150.
        m_Game->StartSong();
        bool prompt = false;
        while (m_Game->m_ScreenMessages.try_dequeue(message))
            prompt = prompt || message->text.find("PRESS BOOST TO SKIP THE INTRO") != std::string::npos;
        EXPECT_EQ(prompt, shown) << firstNote;
    }
}

// Rivals stand 4410 samples, 0.1 s, apart around the player and skip offset 0, where the player
// is. Two rivals take one place on each side; five take two ahead and three behind.
TEST_F(RaceStart, RivalsTheirClocksLanesAndSkill) {
    struct Case {
        const char* name;
        int raceMode;
        int count;
        int difficulty;
        bool course;
        std::vector<int64_t> offsets;
        // Skill falls a little from rival to rival, by 0.0055 at difficulty 0 and by 0.001135 at
        // difficulty 7. The list's length is also the number of rivals expected.
        std::vector<float> skills;
    };
    const Case cases[] = {
        {"five arcade rivals", 2, 5, 0, false, {8820, 4410, -4410, -8820, -13230},
         {0.5f, 0.4945f, 0.489f, 0.4835f, 0.478f}},
        {"two arcade rivals", 2, 2, 7, false, {4410, -4410}, {0.985f, 0.983865f}},
        {"score mode", 1, 5, 0, false, {}, {}},
        {"a course in speed mode", 2, 0, 0, true, {0}, {1.0f}},
    };
    Course course;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Game->m_RaceMode = c.raceMode;
        m_Game->m_ArcadeRivalCount = c.count;
        m_Game->m_ArcadeRivalDifficulty = c.difficulty;
        m_Game->m_CurrentCourse = c.course ? &course : nullptr;
        m_Game->StartSong();
        EXPECT_EQ(RivalOffsets(), c.offsets);
        // Stops the test on a wrong count, because the loop indexes the rivals by the expected
        // list.
        ASSERT_EQ(m_Game->m_ComputerCars.size(), c.skills.size());
        for (size_t j = 0; j < c.skills.size(); ++j) {
            const Car& rival = *m_Game->m_ComputerCars[j];
            EXPECT_NEAR(rival.m_AIDifficulty, c.skills[j], 1e-5f) << j;
            // Among these rows, only the course in speed mode brings a pace car; it starts level
            // with the player and at full skill.
            EXPECT_EQ(rival.m_IsPaceCar, c.course);
            // Lanes alternate with the rival's index, starting on the negative side.
            EXPECT_EQ(rival.m_Lateral.base, j % 2 ? 4.0f : -4.0f);
            EXPECT_EQ(rival.m_Lateral.start, m_Game->m_TickSample - 44100);
            EXPECT_NE(rival.m_RigAppearance, nullptr);
        }
    }
}

// One mission is set up twice, so the second reading also shows that the patrol type of the first
// does not carry over: its rivals are back at the usual offsets around the player.
TEST_F(RaceStart, MissionRivalsPatrolsAndTheExtraRacer) {
    MissionNode mission;
    t_CurrentMission = &mission;
    mission.ReadRaceSetup({{"numrivals", 4}, {"rivaltype", 4}});
    m_Game->StartSong();
    const int64_t s = m_Game->m_TickSample;
    ASSERT_EQ(m_Game->m_ComputerCars.size(), 4u);
    // Spread over the first 55 s of track time.
    const int64_t expected[] = {0, 606375, 1212750, 1819125};
    for (size_t j = 0; j < 4; ++j) {
        // Patrols are placed in track time counted from 0, not relative to the start: 55 s * 44100
        // / 4 = 606375 samples between neighbours. The clock is therefore compared as it is,
        // without taking off the start.
        EXPECT_EQ(m_Game->m_ComputerCars[j]->ToCarTime(s), expected[j]) << j;
        EXPECT_FALSE(m_Game->m_ComputerCars[j]->m_Ranked);
    }
    // The one second of delay applies to the two ordinary rivals, giving -39690 and -48510. The
    // extra racer comes last and keeps its 8820 ahead.
    mission.ReadRaceSetup({{"numrivals", 2}, {"spawnDoctor", true}, {"rivalsStartBehindSeconds", 1.0}});
    m_Game->StartSong();
    EXPECT_EQ(RivalOffsets(), (std::vector<int64_t>{4410 - 44100, -4410 - 44100, 8820}));
    // Rivals of a mission take its accuracy.
    mission.m_DifficultyRating = 0.5f;
    // The same setup is started again because a rival's skill is set at the start; a rating of 0.5
    // gives the first rival 0.71.
    m_Game->StartSong();
    EXPECT_NEAR(m_Game->m_ComputerCars[0]->m_AIDifficulty, 0.71f, 1e-5f);
}

// Rivals take the usable entries of the list in turn, which needs at least one. An empty list, a
// list with just a float and one with indices outside the table leave none, and the looks then
// come from the first eight of the rival table.
TEST_F(RaceStart, RivalLooksWithoutAListOrWithFloatsOnlyDoNotDivideByZero) {
    MissionNode mission;
    t_CurrentMission = &mission;
    for (const nlohmann::json& list : {nlohmann::json::array(), nlohmann::json::array({3.5}),
                                       nlohmann::json::array({20, -4}), nlohmann::json::array({12, 3})}) {
        SCOPED_TRACE(list.dump());
        mission.ReadRaceSetup({{"numrivals", 3}, {"rivalRigs", list}});
        m_Game->StartSong();
        ASSERT_EQ(m_Game->m_ComputerCars.size(), 3u);
        for (size_t j = 0; j < 3; ++j) {
            const RigAppearance* look = m_Game->m_ComputerCars[j]->m_RigAppearance;
            // The look points into the game's rival table, so the difference of the two pointers
            // is its index.
            const ptrdiff_t index = look - m_Game->m_RivalAppearances;
            // Picks out the one list whose entries can both be used. Three rivals over two entries
            // get 12, 3 and 12 again.
            if (list.size() == 2 && list[0] == 12) {
                EXPECT_EQ(index, j % 2 ? 3 : 12);
            } else {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, 8);
            }
        }
    }
}

// A mission can replace the selected rig by a skin from the player table or a model from the rival
// table. An index outside its table is logged and the selection stays; a selection that is itself
// outside falls back to entry 0.
TEST_F(RaceStart, PlayerLooksOutsideTheTablesKeepTheSelection) {
    struct Case {
        int selected;
        // 65535 means the mission names no skin, so that value is not logged as unknown.
        int skin;
        // -1 means no rival model. A valid one wins over the selection: model 4 gives entry 4 of
        // the rival table.
        int model;
        int expectedPlayerKind;  // -1: the rival table
        int expectedRival;
        bool logged;
    };
    const Case cases[] = {
        {3, 65535, -1, 3, -1, false}, {3, 5, -1, 5, -1, false}, {3, 7, -1, 3, -1, true},
        {3, 65535, 4, -1, 4, false},  {3, 65535, 13, 3, -1, true}, {9, 65535, -1, 0, -1, true},
    };
    MissionNode mission;
    t_CurrentMission = &mission;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.skin) + " " + std::to_string(c.model));
        m_Game->m_SelectedRig[0] = static_cast<int16_t>(c.selected);
        mission.m_PlayerRigSkin = c.skin;
        mission.m_PlayerRivalModel = c.model;
        testsupport::LogCapture capture;
        // Called directly, without a race start, so the looks are checked alone. The argument is
        // the start sample from which the lane moves are dated.
        m_Game->SetUpPlayerAppearances(0);
        const std::string log = capture.Text();
        // Both player rigs get the look although one player is racing, so neither is left with a
        // null appearance.
        for (const Car& rig : m_Game->m_PlayerRigs) {
            ASSERT_NE(rig.m_RigAppearance, nullptr);
            if (c.expectedPlayerKind >= 0)
                EXPECT_EQ(rig.m_RigAppearance, &m_Game->m_PlayerRigAppearances[c.expectedPlayerKind]);
            else
                EXPECT_EQ(rig.m_RigAppearance, &m_Game->m_RivalAppearances[c.expectedRival]);
        }
        EXPECT_EQ(log.find("unknown") != std::string::npos, c.logged) << log;
    }
    // Two players in a speed race take their lanes.
    t_CurrentMission = nullptr;
    m_Game->m_NumPlayers = 2;
    // Outside the table, so the second rig ends up with entry 0 while still taking its own lane.
    m_Game->m_SelectedRig[1] = 42;
    m_Game->SetUpPlayerAppearances(1000);
    EXPECT_EQ(m_Game->m_PlayerRigs[0].m_Lateral.base, -1.1f);
    EXPECT_EQ(m_Game->m_PlayerRigs[1].m_Lateral.base, 1.1f);
    EXPECT_EQ(m_Game->m_PlayerRigs[1].m_Lateral.start, 1000 - 44100);
    EXPECT_EQ(m_Game->m_PlayerRigs[1].m_RigAppearance, &m_Game->m_PlayerRigAppearances[0]);
}

// A bad value leaves its key at the default and is logged, and the other keys of the same object
// are still read: the last row keeps its 2.0 seconds beside a text that is refused. A whole number
// written as 2.0 counts as an integer, 2.5 does not, and the rival type may also be given by name.
TEST_F(RaceStart, MissionRaceKeysWithBadValuesFallBackAndSayWhy) {
    struct Case {
        nlohmann::json json;
        int rivals;
        int type;
        float behind;
        float stayAhead;
        bool logged;
    };
    // Put in as a double, because JSON text has no way to write NaN.
    const double nan = std::nan("");
    const Case cases[] = {
        {{{"numrivals", 3}, {"rivaltype", 2}}, 3, 2, 0.0f, 1.0f, false},
        {{{"numrivals", -1}}, 0, 0, 0.0f, 1.0f, true},
        {{{"numrivals", "3"}}, 0, 0, 0.0f, 1.0f, true},
        {{{"numrivals", 2.5}}, 0, 0, 0.0f, 1.0f, true},
        {{{"numrivals", 2.0}, {"rivaltype", "patrol"}}, 2, 4, 0.0f, 1.0f, false},
        {{{"rivaltype", 9}}, 0, 0, 0.0f, 1.0f, true},
        {{{"rivaltype", "flier"}}, 0, 0, 0.0f, 1.0f, true},
        {{{"rivalsStartBehindSeconds", nan}, {"stayAheadRivalStartOffsetSeconds", nan}}, 0, 0, 0.0f, 1.0f, true},
        {{{"rivalsStartBehindSeconds", 2.0}, {"stayAheadRivalStartOffsetSeconds", "x"}}, 0, 0, 2.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        // dump() writes NaN as null, so the trace of that row shows null for both keys.
        SCOPED_TRACE(c.json.dump());
        // A new mission for every row, so a key that was refused shows the default and not the
        // value of an earlier row.
        MissionNode mission;
        testsupport::LogCapture capture;
        mission.ReadRaceSetup(c.json);
        const std::string log = capture.Text();
        EXPECT_EQ(mission.m_NumRivals, c.rivals);
        EXPECT_EQ(mission.m_RivalType, c.type);
        EXPECT_EQ(mission.m_RivalsStartBehindSeconds, c.behind);
        EXPECT_EQ(mission.m_StayAheadStartOffsetSeconds, c.stayAhead);
        EXPECT_EQ(log.find("mission \"") != std::string::npos, c.logged) << log;
    }
}

// One rig is reset again and again while the game's modes change in between. Later parts depend on
// what earlier ones left: the race mode stays 1 from the score mode part to the end.
TEST_F(RaceStart, TheRigResetAndItsSounds) {
    RaceRecorder recorder(*m_Game);
    RecordingCampaign campaign;
    m_Game->m_CurrentCampaign = &campaign;
    Car& rig = m_Game->m_PlayerRigs[0];
    // The fields set from here to the reset are deliberately used ones, so the checks show what
    // the reset puts back.
    rig.m_PlayerIndex = 0;
    rig.m_Active = true;
    rig.m_Combo = 12;
    rig.m_LastWeaponTime = 5;
    rig.m_Finished = true;
    rig.ResetForRace(-1);
    // Stamps are set far back in samples: 10 s for the weapon, 500 s for the hyper start and 200 s
    // for the miss. Even at a start of -132300 the last weapon use is 7 s old.
    EXPECT_EQ(rig.m_LastWeaponTime, -441000);
    EXPECT_EQ(rig.m_HyperStart, -22050000);
    EXPECT_EQ(rig.m_LastMissTime, -8820000);
    EXPECT_EQ(rig.m_RaceClock.rate, 44100);
    EXPECT_EQ(rig.m_Stealth, 3.0f);
    EXPECT_EQ(rig.m_AIError, 0.2f);
    EXPECT_TRUE(rig.m_SideNoteQueues[0].enabled);
    EXPECT_EQ(rig.m_SideNoteQueues[0].lateralOffset, -5.0f);
    EXPECT_FALSE(rig.m_SideNoteQueues[1].enabled);
    EXPECT_FALSE(rig.m_Finished);
    EXPECT_EQ(rig.m_Combo, 0);
    EXPECT_EQ(rig.m_Health, rig.GetMaxHealth());
    // The whole list is compared, so the hook must have run exactly once and for this rig.
    EXPECT_EQ(campaign.reset, std::vector<Car*>{&rig});
    // An active player rig outside score mode: its four loops, the power bar silent.
    EXPECT_EQ(recorder.TakePlayNames(),
              (std::vector<std::string>{"car_engine_loop_01", "driftSound", "powerbar", "ForceFieldLoop001"}));
    // This stamp is in milliseconds of the game's clock, not in samples: at least 50 s in the
    // past.
    EXPECT_LE(rig.m_PowerBar.m_Start, m_Game->GetClockMilliseconds() - 50000);
    // With audible cues the health bar's loop as well.
    m_Game->m_GameMode = 2;
    // The names taken above are gone from the recorder, so the next list holds the sounds of this
    // reset alone.
    rig.ResetForRace(-1);
    EXPECT_EQ(recorder.TakePlayNames(), (std::vector<std::string>{"car_engine_loop_01", "driftSound", "powerbar",
                                                                   "ForceFieldLoop001", "healthbar"}));
    // Score mode: no loops.
    m_Game->m_RaceMode = 1;
    rig.ResetForRace(-1);
    EXPECT_TRUE(recorder.TakePlayNames().empty());
    // The engine loop's id from the earlier resets must not survive; -1 is the id of no sound.
    EXPECT_EQ(rig.m_EngineSound, -1);
    // A course past its first song carries health, power, speed and combo.
    Course course;
    m_Game->m_CurrentCourse = &course;
    // Index 1 is the second song. The values below differ from a fresh rig's, so finding them
    // afterwards means they were carried over.
    m_Game->m_CourseSongIndex = 1;
    rig.m_Health = 3.0f;
    rig.m_BoostPower = 4.0f;
    rig.m_Speed = 5.0f;
    rig.m_Combo = 6;
    rig.ResetForRace(-1);
    EXPECT_EQ(rig.m_Health, 3.0f);
    EXPECT_EQ(rig.m_BoostPower, 4.0f);
    EXPECT_EQ(rig.m_Speed, 5.0f);
    EXPECT_EQ(rig.m_Combo, 6);
    // Not after a wreck.
    rig.m_Wrecked = true;
    // The course is still at its second song, so the wreck alone is what brings back full health
    // and an empty combo.
    rig.ResetForRace(-1);
    EXPECT_EQ(rig.m_Health, rig.GetMaxHealth());
    EXPECT_EQ(rig.m_Combo, 0);
    m_Game->m_CurrentCampaign = nullptr;
}

// The state a race changes, such as barrier sounds, limiter loudness, mutes and dialog, is first
// altered by hand, so the checks after EndSong compare with values that were really different.
TEST_F(RaceStart, EndingTheRacePutsTheSharedStateBack) {
    RecordingCampaign campaign;
    m_Game->m_CurrentCampaign = &campaign;
    m_Game->StartSong();
    {
        // The access object holds the lane objects' mutex for as long as it lives. The block ends
        // before EndSong, which has to reach the same objects.
        ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
        LaneObject barrier;
        barrier.m_Type = 3;
        lanes->SetValue(Position(2.0f), barrier, 0);
        for (auto& node : lanes->m_Nodes) node.m_Value.StartLoopSounds();
    }
    m_Game->m_LowLimiter.SetLoudness(0.9);
    m_Game->m_Voices[3].m_EditorMuted = true;
    SetDialog(nlohmann::json::array({{{"time", 1.0}}}));
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The start sent render events of its own; dropping them lets the test demand exactly one
        // from the end.
        m_RenderEvents.clear();
    }
    // false is a song that ran to its end, true further down one that was abandoned; the campaign
    // has a separate hook for each.
    m_Game->EndSong(false);
    const auto events = RenderEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, RenderEvent_UnloadTagged);
    EXPECT_TRUE(events[0].wait);
    // The unload covers bitmaps and spares those also tagged permanent. The event waits, so the
    // bitmaps are gone from the render thread before EndSong goes on.
    EXPECT_EQ(events[0].include, std::set<std::string>{"bitmap"});
    EXPECT_EQ(events[0].exclude, std::set<std::string>{"permanent"});
    {
        ProtectedObjectAccess lanes(m_Game->m_Track->m_LaneObjectMutex, m_Game->m_Track->m_LaneObjects);
        for (auto& node : lanes->m_Nodes) EXPECT_EQ(node.m_Value.m_SoundId, -1);
    }
    // The limiter holds the square of the configured loudness, so the default is squared before it
    // is compared.
    EXPECT_DOUBLE_EQ(m_Game->m_LowLimiter.m_Loudness.load(),
                     std::pow(m_Game->m_DefaultLimiterSettings.m_Bands[LimiterSettings::kLow].limitLoudness, 2));
    EXPECT_FALSE(m_Game->m_Voices[3].m_EditorMuted.load());
    EXPECT_TRUE(m_Game->m_DialogLines->is_null());
    EXPECT_TRUE(m_Game->m_SongFinished.load());
    EXPECT_EQ(campaign.ended, std::vector<Car*>{&m_Game->m_PlayerRigs[0]});
    // The song has already ended, so this second call serves to check the hook for abandoned
    // songs.
    m_Game->EndSong(true);
    EXPECT_EQ(campaign.abandoned, std::vector<Car*>{&m_Game->m_PlayerRigs[0]});
    m_Game->m_CurrentCampaign = nullptr;
}

TEST_F(RaceStart, ASongsLimiterLoudnessHoldsForTheRace) {
    m_Entry->m_AudioSettings.m_Bands[LimiterSettings::kMid].limitLoudness = 0.3;
    m_Game->StartSong();
    // 0.3 from the song's settings, squared: 0.09.
    EXPECT_DOUBLE_EQ(m_Game->m_MidLimiter.m_Loudness.load(), 0.09);
}

// Without commands a user's track has nothing to race, so the start opens the editor, paused at
// sample 0 instead of -132300, with autoplay on and no score counted.
TEST_F(RaceStart, AUserTrackWithoutNotesOpensInTheSongEditor) {
    m_Game->m_SongEditor = std::make_unique<SongEditor>();
    m_Game->m_TrackEditor = std::make_unique<TrackEditor>();
    m_Game->m_WorldEditor = std::make_unique<WorldEditor>();
    m_Game->m_Editors = {m_Game->m_TrackEditor.get(), m_Game->m_SongEditor.get(), m_Game->m_WorldEditor.get()};
    m_Entry->m_IsUgc = true;
    m_Game->StartSong();
    EXPECT_TRUE(m_Game->m_Paused.load());
    EXPECT_EQ(m_Game->m_SongSamplePosition.load(), 0);
    EXPECT_EQ(m_Game->m_CurrentEditor.load(), m_Game->m_SongEditor.get());
    EXPECT_TRUE(g_AutoPlay.load());
    EXPECT_FALSE(m_Game->m_ScoreEligible);
    // With a note it races.
    AddCommand(2 * kSecond);
    // Starts from the state the editor branch left, so the race branch itself has to undo the
    // pause, the editor and autoplay and make the score count again.
    m_Game->StartSong();
    EXPECT_FALSE(m_Game->m_Paused.load());
    EXPECT_EQ(m_Game->m_CurrentEditor.load(), nullptr);
    EXPECT_FALSE(g_AutoPlay.load());
    EXPECT_TRUE(m_Game->m_ScoreEligible);
}

// Each value is set to something the start must replace, as if an earlier race or an editor had
// left it behind.
TEST_F(RaceStart, TheRaceStartSetsTheRestartSampleTotalsAndTheKeysoundMemory) {
    AddCommand(1 * kSecond);
    AddCommand(2 * kSecond);
    // Tallies of the player's chart. The rivals race the same notes, so the start copies these
    // totals to each of them.
    m_Game->m_PlayerRigs[0].m_Judgements.m_Notes = 2;
    m_Game->m_PlayerRigs[0].m_Judgements.m_Holds = 1;
    m_Game->m_HitSoundTable[3].m_Volume = 0.25f;
    m_Game->m_CheckpointFadeInStart = 77;
    g_EditorOpen = true;
    g_AutoPlay = true;
    m_Game->StartSong();
    // 200 s before sample 0, so no fade-in appears to be under way when the race begins; the stale
    // 77 would lie within the song.
    EXPECT_EQ(m_Game->m_CheckpointFadeInStart.load(), -8820000);
    EXPECT_FALSE(g_EditorOpen.load());
    EXPECT_FALSE(g_AutoPlay.load());
    EXPECT_EQ(m_Game->m_HitSoundTable[3].m_Volume, 1.0f);
    EXPECT_EQ(m_Game->m_HitSoundTable[3].m_LoopsLeft, -1);
    // The loop below would pass without checking anything if there were no rivals.
    ASSERT_FALSE(m_Game->m_ComputerCars.empty());
    for (const Car* rival : m_Game->m_ComputerCars) {
        EXPECT_EQ(rival->m_Judgements.m_Notes, 2);
        EXPECT_EQ(rival->m_Judgements.m_Holds, 1);
    }
}

// The render thread takes one event a frame, so whatever the start sends ahead of
// its stop of the drawing costs a whole race frame more of waiting: the stop
// goes first, and the hit flashes are cleared before the race is drawn again.
TEST_F(RaceStart, TheStartStopsTheDrawingAtTheNextFrameAndClearsTheFlashesBeforeItResumes) {
    {
        // Drops whatever was recorded before, so the front of the list is the first event
        // StartSong itself sends.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_RenderEvents.clear();
    }
    m_Game->StartSong();
    const auto events = RenderEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, RenderEvent_SetDrawGame);
    EXPECT_TRUE(events.front().wait);
    // The event carries its switch in the pointer: null turns the drawing off, anything else turns
    // it on.
    EXPECT_FALSE(events.front().on);
    // Gives the position of the first event of that kind and state, or the list's length when
    // there is none.
    const auto at = [&](int kind, bool on) {
        return std::find_if(events.begin(), events.end(),
                            [&](const RenderRecord& r) { return r.kind == kind && r.on == on; }) -
               events.begin();
    };
    const auto flashes = at(RenderEvent_ClearHitFlashes, false);
    const auto resume = at(RenderEvent_SetDrawGame, true);
    // Rules out a missing resume first. A missing flash event would then give the list's length,
    // which is above resume, and fail the last check.
    ASSERT_LT(resume, static_cast<std::ptrdiff_t>(events.size()));
    EXPECT_GT(flashes, 0);
    EXPECT_LT(flashes, resume);
}

// Drawing resumes before the start has finished: the render thread plans the
// overlays, the fade-in among them, while the main thread still sets the start
// time they read. The thread sanitizer reports a plain write or read.
TEST_F(RaceStart, TheRenderThreadPlansTheOverlaysWhileTheStartFinishes) {
    // Switched on before the start, so plans run all through it, including the part after the
    // drawing resumes.
    m_PlanOverlays = true;
    m_Game->StartSong();
    const int planned = m_Plans.load();
    // A plan may already be running when the count is read. That one accounts for the first step,
    // so the second plan both begins and ends after the start has returned.
    EXPECT_TRUE(testsupport::WaitFor([&] { return m_Plans.load() >= planned + 2; }));
    m_PlanOverlays = false;
}

// ---- The end of a song, quitting and restarting ----

namespace {

// Lets a test choose the mission's outcome without playing for it. In these tests -2 is a failure,
// -1 no result and 1 a silver medal.
class FixedResultMission : public MissionNode {
public:
    int Evaluate(Car&) override { return result; }
    int result = -1;
};

// Empties the global note queue in order. Some callers want the notes, others call it just to
// throw away what a start has queued.
std::vector<SongNote> TakeQueuedNotes() {
    std::vector<SongNote> notes;
    for (SongNote n; g_NoteQueue.try_dequeue(n);) notes.push_back(n);
    return notes;
}

}  // namespace

// Runs the failure check and then the end-of-song check once per row, 20 s into a song of 10 s, so
// the time is past the race end and the row's flags decide.
TEST_F(RaceStart, WhenASongEndsAndWhatTheFinishAnnounces) {
    struct Case {
        const char* name;
        int players = 1;
        int rivals = 5;
        int place = 1;           // player 1's final place
        bool finished = true;    // player 1 has finished
        int missionResult = -9;  // -9: no mission
        bool wrecked = false;    // every player
        bool eligible = true;
        bool unsaved = false;
        bool practice = false;
        bool restartPending = false;
        int64_t sinceRestart = 10 * 44100;
        bool ends = true;
        bool sting = false;
        const char* announcement = "";
    };
    // Two rows end although player 1 has not finished: a failed mission and a race in which every
    // player is wrecked. Both queue the sting, but just the mission has an announcement. Place
    // matters with one player and at least one rival; otherwise the plain success line is said.
    const Case cases[] = {
        {"first place", 1, 5, 1, true, -9, false, true, false, false, false, 441000, true, false,
         "TrackFinishFirstPlace!"},
        {"second place", 1, 5, 2, true, -9, false, true, false, false, false, 441000, true, false,
         "TrackFinishSecondPlace!"},
        {"third place", 1, 5, 3, true, -9, false, true, false, false, false, 441000, true, false,
         "TrackFinishThirdPlace!"},
        {"fourth place", 1, 5, 4, true, -9, false, true, false, false, false, 441000, true, false,
         "TrackFinishSuccess!"},
        {"two players", 2, 5, 1, true, -9, false, true, false, false, false, 441000, true, false,
         "TrackFinishSuccess!"},
        {"no rivals", 1, 0, 1, true, -9, false, true, false, false, false, 441000, true, false, "TrackFinishSuccess!"},
        {"not finished yet", 1, 5, 1, false, -9, false, true, false, false, false, 441000, false, false, ""},
        {"autoplay was toggled", 1, 5, 1, true, -9, false, false, false, false, false, 441000, false, false, ""},
        {"unsaved editor changes", 1, 5, 1, true, -9, false, true, true, false, false, 441000, false, false, ""},
        {"practice mode", 1, 5, 1, true, -9, false, true, false, true, false, 441000, false, false, ""},
        {"a tutorial restart pending", 1, 5, 1, true, -9, false, true, false, false, true, 441000, false, false, ""},
        {"within a second of a restart", 1, 5, 1, true, -9, false, true, false, false, false, 44099, false, false, ""},
        {"a failed mission", 1, 5, 1, false, -2, false, true, false, false, false, 441000, true, true,
         "TrackFinishFailure!"},
        {"every player wrecked", 1, 5, 1, false, -9, true, true, false, false, false, 441000, true, true, ""},
    };
    RaceRecorder recorder(*m_Game);
    // Half volume for effects gives the sting the 0.25 expected below.
    m_Game->m_SfxVolume = 0.5f;
    FixedResultMission mission;
    const int64_t t = 20 * kSecond;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start runs without a mission, so the rivals come from the arcade count; the row's
        // mission becomes current afterwards.
        t_CurrentMission = nullptr;
        m_Game->m_NumPlayers = c.players;
        m_Game->m_ArcadeRivalCount = c.rivals;
        m_Game->StartSong();
        if (c.missionResult != -9) {
            mission.result = c.missionResult;
            t_CurrentMission = &mission;
        }
        // Announcements and notes made by the start itself are thrown away before the step under
        // test.
        recorder.TakeAnnouncements();
        TakeQueuedNotes();
        for (Car& rig : m_Game->m_PlayerRigs) rig.m_Wrecked = c.wrecked;
        Car& rig = m_Game->m_PlayerRigs[0];
        rig.m_Finished = c.finished;
        rig.m_FinalPlace = c.place;
        // Set after StartSong, which writes the score flag and the fade-in stamp itself and would
        // undo the row's values.
        m_Game->m_ScoreEligible = c.eligible;
        m_Game->m_UnsavedEditorChanges = c.unsaved;
        m_Game->m_PracticeMode = c.practice;
        m_Game->m_CheckpointFadeOut = c.restartPending;
        // For the row just inside the limit this is 882000 - 44099 = 837901, so the restart is one
        // sample short of a second old and the song may not end yet.
        m_Game->m_CheckpointFadeInStart = t - c.sinceRestart;
        // The mission's state is worked out first and handed on, since a failure ends the song
        // without a finished rig.
        const int state = m_Game->CheckMissionFailure();
        m_Game->DetectEndOfSong(t, state, m_Game->AllPlayersWrecked());
        EXPECT_EQ(m_Game->m_SongFinished.load(), c.ends);
        const std::vector<SongNote> notes = TakeQueuedNotes();
        // Stops here on a wrong count, as the checks below read the first note.
        ASSERT_EQ(notes.size(), c.sting ? 1u : 0u);
        if (c.sting) {
            EXPECT_EQ(notes[0].m_Voice, 0);
            EXPECT_FLOAT_EQ(notes[0].m_Volume, 0.25f);
            EXPECT_EQ(notes[0].m_LoopsLeft, 0);
            EXPECT_EQ(notes[0].m_Pan, 0.0f);
            EXPECT_EQ(notes[0].m_Instrument, m_Game->m_FailSoundInstrument);
        }
        const std::vector<std::string> said = recorder.TakeAnnouncements();
        if (*c.announcement)
            EXPECT_NE(std::find(said.begin(), said.end(), c.announcement), said.end()) << testing::PrintToString(said);
        // rfind with position 0 tests the beginning of the text. A row that expects silence may
        // still hear other announcements, but none about the finish.
        for (const std::string& a : said) EXPECT_EQ(a.rfind("TrackFinish", 0) == 0, *c.announcement != 0) << a;
        if (c.ends) {
            EXPECT_EQ(m_Game->m_FinishSongTime, t);
            // Without a mission the race result is -1.
            EXPECT_EQ(m_Game->m_RaceResult, c.missionResult == -9 ? -1 : c.missionResult);
        }
        // Flags that would hold back or trigger the end in the next row are put back here.
        m_Game->m_CheckpointFadeOut = false;
        m_Game->m_UnsavedEditorChanges = false;
        for (Car& r : m_Game->m_PlayerRigs) r.m_Wrecked = false;
    }
    // A mission played from an editor is never failed.
    mission.result = -2;
    t_CurrentMission = &mission;
    m_Game->m_SongEditor = std::make_unique<SongEditor>();
    m_Game->m_CurrentEditor = m_Game->m_SongEditor.get();
    // The same failing mission gives 2 while an editor is up and -2 once it is closed.
    EXPECT_EQ(m_Game->CheckMissionFailure(), 2);
    m_Game->m_CurrentEditor = nullptr;
    EXPECT_EQ(m_Game->CheckMissionFailure(), -2);
}

// After the pause the game leaves the race: to the results, or to the loading screen when a course
// has another song and someone is still driving. A wreck or a failed mission marks the results as
// failed, and a wreck in a course also stops it from moving on.
TEST_F(RaceStart, ThreeSecondsAfterTheFinishTheResultsOrTheCoursesNextSong) {
    struct Case {
        const char* name;
        int courseSongs;  // 0: no course
        int index;
        bool wrecked;
        int missionResult;  // -9: no mission
        const char* screen;
        bool failed;
        // The course index expected afterwards; it moves when the next song is loaded and stays
        // where it is on the way to the results.
        int nextIndex;
    };
    const Case cases[] = {
        {"a single song", 0, 0, false, -9, "ScoreScreen", false, 0},
        {"every player wrecked", 0, 0, true, -9, "ScoreScreen", true, 0},
        {"a mission with silver", 0, 0, false, 1, "ScoreScreen", false, 0},
        {"a failed mission", 0, 0, false, -2, "ScoreScreen", true, 0},
        {"a course's last song", 3, 2, false, -9, "ScoreScreen", false, 2},
        {"a course with every player wrecked", 3, 0, true, -9, "ScoreScreen", true, 0},
        {"a course's first song", 3, 0, false, -9, "SongLoadingScreen", false, 1},
    };
    RecordingCampaign campaign;
    m_Game->m_CurrentCampaign = &campaign;
    // Kept outside the loop, so the song entries outlive the course that lists them.
    std::vector<std::unique_ptr<SongData>> entries;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Course course;
        for (int i = 0; i < c.courseSongs; ++i) {
            entries.push_back(std::make_unique<SongData>());
            entries.back()->m_Key = "missing" + std::to_string(i);
            course.m_Songs.push_back({entries.back().get(), 2});
        }
        FixedResultMission mission;
        mission.result = c.missionResult;
        // Both pointers are set anew in every row, because the previous row's mission and course
        // ended with its pass of the loop.
        t_CurrentMission = c.missionResult == -9 ? nullptr : &mission;
        m_Game->m_CurrentCourse = c.courseSongs ? &course : nullptr;
        m_Game->m_CourseSongIndex = c.index;
        m_Game->m_RaceMode = 1;  // no pace car
        m_Game->StartSong();
        for (Car& rig : m_Game->m_PlayerRigs) rig.m_Wrecked = c.wrecked;
        m_Game->m_SongFinished = true;
        m_Game->m_RaceResult = c.missionResult == -9 ? -1 : c.missionResult;
        // Leaves just the calls of this row, so the count of one below means the campaign heard of
        // the end once.
        campaign.ended.clear();
        // Not before 3000 ms have passed.
        m_Game->m_SongFinishedMs = m_Game->GetClockMilliseconds();
        // The stamp has only just been taken, so the call must return without opening a screen.
        EXPECT_FALSE(m_Game->GoToScoreScreenAfterSong(c.wrecked));
        EXPECT_EQ(m_Game->m_CurrentScreen, nullptr);
        // One millisecond over the pause, so the limit has passed whatever time the lines in
        // between take.
        m_Game->m_SongFinishedMs = m_Game->GetClockMilliseconds() - 3001;
        // The loading screen's thread takes over the song and deletes it.
        Song* song = m_Song.get();
        if (std::string(c.screen) == "SongLoadingScreen") m_Song.release();
        const bool ended = m_Game->GoToScoreScreenAfterSong(c.wrecked);
        // The return value tells the two ways apart: true when the next song is being loaded,
        // false for the results.
        EXPECT_EQ(ended, std::string(c.screen) == "SongLoadingScreen");
        ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
        EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), c.screen);
        if (auto* score = dynamic_cast<ScoreScreen*>(m_Game->m_CurrentScreen.get())) EXPECT_EQ(score->m_Failed, c.failed);
        EXPECT_EQ(m_Game->m_CourseSongIndex, c.nextIndex);
        // The award records a medal at the campaign's tier; a failure records nothing.
        if (c.missionResult != -9)
            EXPECT_EQ(mission.m_States[campaign.m_MissionDifficulty], c.wrecked || c.missionResult < 0 ? -1 : c.missionResult);
        EXPECT_EQ(campaign.ended.size(), 1u);
        m_Game->m_CurrentScreen.reset();
        m_Game->m_ScreensToDelete.clear();
        if (!m_Song) {
            // Takes over a song that the loading screen may have delivered, as nothing else here
            // owns it; deleting null does nothing. A new song then replaces the released one for
            // the rows that follow.
            delete g_LoadedSong.exchange(nullptr);
            m_Song = std::make_unique<Song>(m_Entry.get());
        }
        (void)song;
        t_CurrentSong = m_Song.get();
        for (Car& rig : m_Game->m_PlayerRigs) rig.m_Wrecked = false;
    }
    m_Game->m_CurrentCourse = nullptr;
    m_Game->m_CurrentCampaign = nullptr;
}

// MaybeQuitSong acts on a request and while no screen is up. It is called without a request, with
// one, and again behind the new screen; only the second call may end the song.
TEST_F(RaceStart, QuittingTheSongReturnsToTheMenus) {
    RecordingCampaign campaign;
    m_Game->m_CurrentCampaign = &campaign;
    m_Game->StartSong();
    m_Game->MaybeQuitSong();
    EXPECT_EQ(m_Game->m_CurrentScreen, nullptr);
    m_Game->m_QuitSongRequested = true;
    testsupport::LogCapture capture;
    m_Game->MaybeQuitSong();
    const std::string log = capture.Text();
    EXPECT_NE(log.find("quitting song"), std::string::npos) << log;
    // The request is logged before the audio is told to stop.
    EXPECT_LT(log.find("quitting song"), log.find("Event_StopSong")) << log;
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), "MissionScreen");
    EXPECT_EQ(campaign.abandoned, std::vector<Car*>{&m_Game->m_PlayerRigs[0]});
    EXPECT_TRUE(m_Game->m_SongFinished.load());
    // The new screen keeps it from repeating.
    m_Game->MaybeQuitSong();
    EXPECT_EQ(campaign.abandoned.size(), 1u);
    m_Game->m_CurrentCampaign = nullptr;
}

// The refusal comes first, on a ranking course, and must leave no restart in the log. The course
// is then removed and the same request has to go through.
TEST_F(RaceStart, ARestartIsRefusedInARankingCourseAndOtherwiseRunsItsStepsInOrder) {
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    // The channel is shared by the whole program, so it is switched on for this test and off again
    // at its end.
    GetNarratedChannel().enabled = true;
    Course course;
    course.m_Ranking = true;
    m_Game->m_CurrentCourse = &course;
    m_Game->StartSong();
    g_RestartSongRequested = true;
    {
        testsupport::LogCapture capture;
        m_Game->CheckRestartSong();
        EXPECT_EQ(capture.Text().find("restartSong"), std::string::npos);
    }
    // A refused request is used up as well; otherwise every pass of the main loop would refuse it
    // and speak again.
    EXPECT_FALSE(g_RestartSongRequested.load());
    bool refused = false;
    for (const auto& request : narrator.requests)
        refused = refused || request.text.find("Can't restart a ranking course.") != std::string::npos;
    EXPECT_TRUE(refused);

    m_Game->m_CurrentCourse = nullptr;
    // Removes the events of the race start, so the first one found later was sent by the restart.
    for (AudioThreadEvent e; m_Game->m_MainToWASAPIEvents.try_dequeue(e);) {
    }
    CountingEditor editor;
    // An editor and autoplay are on, so the restart has to close the editor and return to a race.
    m_Game->m_CurrentEditor = &editor;
    g_AutoPlay = true;
    g_RestartSongRequested = true;
    testsupport::LogCapture capture;
    m_Game->CheckRestartSong();
    const std::string log = capture.Text();
    size_t at = 0;
    for (const char* step : {"Event_SetCurrentSong", "restartSong", "DoRendererEvent() ev:13", "Event_SetCurrentSong",
                             "StartSong()"}) {
        // Each search goes on behind the last match, so the second Event_SetCurrentSong must be
        // another line than the first.
        const size_t found = log.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "\n" << log;
        at = found + 1;
    }
    std::vector<int> kinds;
    for (AudioThreadEvent e; m_Game->m_MainToWASAPIEvents.try_dequeue(e);) kinds.push_back(e.m_Kind);
    // At least two, as the start inside the restart may send more. What matters is that the output
    // is paused before anything else and released next.
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], Event_Pause);
    EXPECT_EQ(kinds[1], Event_Unpause);
    EXPECT_EQ(m_Game->m_CurrentEditor.load(), nullptr);
    EXPECT_FALSE(m_Game->m_Paused.load());
    EXPECT_EQ(t_CurrentSong, m_Song.get());
    GetNarratedChannel().enabled = false;
}

// A section's checkpoint is its start. Too many misses start a fade-out dated from the last note,
// and one second after that note the race jumps back to the checkpoint.
TEST_F(RaceStart, TheTutorialsThirdMissBeyondTheLimitTriesAgain) {
    RecordingNarrator narrator;
    m_Game->m_Narration = 1;
    MissionNode mission;
    mission.m_Tutorial = true;
    t_CurrentMission = &mission;
    for (int s = 1; s <= 9; ++s) AddCommand(s * kSecond);
    // One section from beat 0.5 to beat 10, samples 22050 to 441000; its start is where the race
    // returns to.
    m_Game->m_Track->m_TutorialSections = {{Position(0.5f), Position(10.0f)}};
    m_Game->StartSong();
    Car& rig = m_Game->m_PlayerRigs[0];
    // The checkpoint passed resets the tallies.
    rig.m_MissCount = 2;
    // Two seconds in, the first checkpoint lies behind the rig, so section 0 becomes current and
    // the two misses from before it are forgotten.
    m_Game->TutorialRestart(2 * kSecond);
    EXPECT_EQ(m_Game->m_TutorialCheckpoint, 0);
    EXPECT_EQ(rig.m_MissCount, 0);
    // Two misses are allowed, five with generous timing.
    rig.m_MissCount = 3;
    // Three misses are within the five that generous timing allows, so the same call at the same
    // time has no effect until the mode is switched off.
    m_Game->m_AccessibleTimingMode = true;
    m_Game->TutorialRestart(4 * kSecond + 22050);
    EXPECT_FALSE(m_Game->m_CheckpointFadeOut.load());
    m_Game->m_AccessibleTimingMode = false;
    m_Game->TutorialRestart(4 * kSecond + 22050);
    EXPECT_TRUE(m_Game->m_CheckpointFadeOut.load());
    // The call came at 4.5 s, but the fade is dated from the last note before it, the one at 4 s.
    EXPECT_EQ(m_Game->m_CheckpointFadeOutStart.load(), 4 * kSecond);
    EXPECT_EQ(m_Game->m_CheckpointFadeInStart.load(), 22050);
    EXPECT_EQ(m_Game->m_TutorialRestarts, 1);
    ASSERT_FALSE(narrator.requests.empty());
    EXPECT_EQ(narrator.requests.back().text, "try again");
    // Exactly one second after the last note nothing yet; then the jump back.
    m_Game->TutorialRestart(5 * kSecond);
    EXPECT_TRUE(m_Game->m_CheckpointFadeOut.load());
    m_Game->TutorialRestart(5 * kSecond + 1);
    // The race goes back to a second before the checkpoint's fade-in.
    EXPECT_EQ(m_Game->m_SimulatedSample, 22050 - 44100);
    EXPECT_FALSE(m_Game->m_CheckpointFadeOut.load());
    // The tally restarts with the jump; three misses kept would send the rig straight back again.
    EXPECT_EQ(rig.m_MissCount, 0);
}

// ---- The 60 Hz race step ----

namespace {

// Notes the tick of every entity pass.
class IterationTickCounter : public Entity {
public:
    // Entities are updated once per race step, so the list holds one entry per step with the tick
    // that step ran at.
    void Update() override { ticks.push_back(Game::Get()->m_TickSample); }
    std::vector<int64_t> ticks;
};

}  // namespace

// What the rivals' tick test leaves out: the lead-in and a song time that fell back.
TEST_F(RaceStart, TheLeadInRunsOneStepAnIterationAndATimeThatFellBackNone) {
    // A step is 735 samples, 44100 / 60. In the lead-in one call covers any distance with a single
    // step: from -44100 to -22050 there would be room for 30. In every row the simulated sample
    // ends at t, also when t went backwards and no step ran.
    struct Case {
        const char* name;
        int64_t simulated;
        int64_t t;
        std::vector<int64_t> ticks;
    };
    const Case cases[] = {
        {"half a second of lead-in in one iteration", -44100, -22050, {-44100}},
        {"the lead-in's last step", -735, 0, {-735}},
        {"a song time that fell back", 44100, 22050, {}},
    };
    m_Game->m_ArcadeRivalCount = 0;
    m_Game->StartSong();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* counter = Entity::Create<IterationTickCounter>();
        m_Game->m_SimulatedSample = c.simulated;
        m_Game->m_SongTime = c.t;
        RunSixtyHzUpdates(*m_Game, c.t);
        EXPECT_EQ(counter->ticks, c.ticks);
        EXPECT_EQ(m_Game->m_SimulatedSample, c.t);
        // The ticks have been read by now. The pass after Destroy lets the entity list deal with
        // the counter before the next row creates its own.
        counter->Destroy();
        Entity::UpdateAll();
    }
}

// The first half checks where a clock stops, the second who has finished. The rivals are placed by
// hand 100 samples to either side of the line, and the player's rig keeps to the song time.
TEST_F(RaceStart, RaceClocksStopAtTheLastNoteAndRigsFinishPastTheRaceEnd) {
    m_Game->m_ArcadeRivalCount = 2;
    m_Game->StartSong();
    Car& rig = m_Game->m_PlayerRigs[0];
    m_Game->m_SimulatedSample = 9 * kSecond;
    // From 9 s to one step past 10 s there are 61 steps, the last of them at sample 441000, the
    // song's end. The rig's clock must be no later than that and less than one step earlier.
    m_Game->m_SongTime = 10 * kSecond + 735;
    RunSixtyHzUpdates(*m_Game, 10 * kSecond + 735);
    EXPECT_LE(rig.m_RaceClock.start, m_Game->m_SongEndSample);
    EXPECT_GT(rig.m_RaceClock.start, m_Game->m_SongEndSample - 735);
    // The race end plus the second window W.
    const int64_t line = m_Game->m_RaceEndSample + static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
    Car& ahead = *m_Game->m_ComputerCars[0];
    Car& behind = *m_Game->m_ComputerCars[1];
    // Sets the clock so that at song time line the rig's own time is line + 100, running at the
    // normal rate.
    ahead.SyncClock(line, line + 100, 44100);
    behind.SyncClock(line, line - 100, 44100);
    CheckRaceFinish(*m_Game, line);
    // A rig must be past the line, not on it. At this time the player stands exactly on it and
    // finishes one sample later.
    EXPECT_FALSE(rig.m_Finished);
    EXPECT_TRUE(ahead.m_Finished);
    // The stamp is the song time at which the crossing was seen, not the rig's own time, which is
    // 100 higher.
    EXPECT_EQ(ahead.m_FinishStamp, line);
    EXPECT_FALSE(behind.m_PlaceAtPlayerFinish.set);
    CheckRaceFinish(*m_Game, line + 1);
    EXPECT_TRUE(rig.m_Finished);
    EXPECT_EQ(rig.m_Place, 2);
    EXPECT_EQ(rig.m_FinishStamp, line + 1);
    EXPECT_FALSE(behind.m_Finished);
    // When the player finishes, each rival's place at that moment is kept, also for one still
    // racing: third behind the first rival and the player.
    EXPECT_TRUE(behind.m_PlaceAtPlayerFinish.set);
    EXPECT_EQ(behind.m_PlaceAtPlayerFinish.place, 3);
    EXPECT_TRUE(ahead.m_PlaceAtPlayerFinish.set);
}

// The HUD asks a rival's place every frame while the main thread finishes the
// rigs that cross the line: each place read is one of the race's.
TEST_F(RaceStart, TheHudReadsAPlaceWhileTheMainThreadFinishesTheRig) {
    m_Game->m_ArcadeRivalCount = 2;
    m_Game->StartSong();
    const int64_t line = m_Game->m_RaceEndSample + static_cast<int64_t>(g_JudgementWindows.good * 44100.0f);
    Car& ahead = *m_Game->m_ComputerCars[0];
    ahead.SyncClock(line, line + 100, 44100);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::thread render([&] {
        // Goes on to at least 20 reads even if the main thread is done first, so a quick finish
        // still leaves something checked.
        while (!stop.load() || reads.load() < 20) {
            const int place = ahead.GetRacePosition(line);
            // One player and two rivals race, so 1 to 3 are the possible places; anything else
            // would be a half-written one.
            if (place < 1 || place > 3) wrong.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    CheckRaceFinish(*m_Game, line);
    stop = true;
    render.join();
    EXPECT_TRUE(ahead.m_Finished);
    EXPECT_EQ(ahead.GetRacePosition(line), 1);
    EXPECT_EQ(wrong.load(), 0);
}

// Each call moves the steering a share of the way that is left to the held side, so the steps
// build on one another and their order matters.
TEST_F(RaceStart, KeyboardSteeringEasesTowardItsSide) {
    m_Game->ResetKeyboardBindings();
    m_Game->m_ArcadeRivalCount = 0;
    m_Game->StartSong();
    Car& rig = m_Game->m_PlayerRigs[0];
    // Held keys are bits in 64-bit words: key 70 is bit 6 of word 1. Both words are emptied first,
    // so a step holds just the keys it names.
    auto hold = [&](std::initializer_list<int> slots) {
        m_Game->m_HeldKeyBits[0] = 0;
        m_Game->m_HeldKeyBits[1] = 0;
        for (int slot : slots) {
            const int key = m_Game->m_KeyBindings[slot].key;
            ASSERT_GE(key, 0);
            m_Game->m_HeldKeyBits[key / 64] |= uint64_t{1} << (key % 64);
        }
    };
    struct Step {
        std::initializer_list<int> keys;
        int sensitivity;
        float steer;
    };
    // At sensitivity 3 a quarter of the way is covered: 0 to -0.25, then 0.25 * 0.75 more to
    // -0.4375. Opposite keys hold the value and no key drops it to 0 at once. At 5 the share is a
    // half, and 9 does no more than 5: from 0.5 half the remaining 0.5 gives 0.75.
    const Step steps[] = {
        {{KeySlot::MoveLeft0}, 3, -0.25f},
        {{KeySlot::MoveLeft0}, 3, -0.4375f},
        {{KeySlot::MoveLeft0, KeySlot::MoveRight0}, 3, -0.4375f},
        {{}, 3, 0.0f},
        {{KeySlot::MoveRight1}, 5, 0.5f},
        {{KeySlot::MoveRight1}, 9, 0.75f},
    };
    for (const Step& s : steps) {
        hold(s.keys);
        m_Game->m_SteeringSensitivity = s.sensitivity;
        m_Game->SteerFromInput(0);
        EXPECT_FLOAT_EQ(rig.m_KeySteer, s.steer);
    }
    // No steering while an editor is up.
    CountingEditor editor;
    m_Game->m_SongEditor.reset(new SongEditor());
    m_Game->m_CurrentEditor = m_Game->m_SongEditor.get();
    // With no key held the steering would fall to 0, so the 0.75 that remains shows the call did
    // nothing.
    hold({});
    m_Game->SteerFromInput(0);
    EXPECT_FLOAT_EQ(rig.m_KeySteer, 0.75f);
    m_Game->m_CurrentEditor = nullptr;
}

// The rows run in order against one remembered curvature. A bend towards minus x is heard on the
// right and one towards plus x on the left. The silent rows in other modes must not use up the
// change back to straight, which the last row then announces.
TEST_F(RaceStart, SteeringCuesPlayOncePerChange) {
    RaceRecorder recorder(*m_Game);
    // Straight up to beat 1, bending to minus x until beat 3 and to plus x from there on.
    m_Game->m_Track->m_Curvature.SetValue(Position(1.0f), Track::Curvature_MinusX, 0);
    m_Game->m_Track->m_Curvature.SetValue(Position(3.0f), Track::Curvature_PlusX, 0);
    struct Case {
        int raceMode, gameMode;
        float beat;
        const char* sound;
        float pan;
    };
    const Case cases[] = {
        {2, 2, 0.5f, "", 0.0f},       {2, 2, 1.5f, "TurnCue", 1.0f}, {2, 2, 1.7f, "", 0.0f},
        {2, 1, 3.5f, "TurnCue", -1.0f}, {2, 0, 0.5f, "", 0.0f},      {1, 2, 0.5f, "", 0.0f},
        {2, 2, 0.5f, "StraightCue", 0.0f},
    };
    // Drops plays recorded before the first row, so each row sees its own alone.
    recorder.TakePlays();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        m_Game->m_RaceMode = c.raceMode;
        m_Game->m_GameMode = c.gameMode;
        m_Game->PlaySteeringCues(c.beat);
        const auto plays = recorder.TakePlays();
        if (*c.sound == 0) {
            EXPECT_TRUE(plays.empty());
            continue;
        }
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].name, c.sound);
        EXPECT_EQ(plays[0].pan, c.pan);
    }
}

// Feeds the mission step by hand with a time and a beat, so the meter's changes add up over the
// parts and each expected value contains those before it.
TEST_F(RaceStart, MissionFeaturesMoveTheMeterAndTheEffect) {
    MissionNode mission;
    mission.m_FightMission = true;
    t_CurrentMission = &mission;
    m_Game->m_ArcadeRivalCount = 0;
    m_Game->StartSong();
    EXPECT_EQ(m_Game->m_FightMeter, 5.0f);
    Campaign campaign;
    m_Game->m_CurrentCampaign = &campaign;
    campaign.m_MissionDifficulty = 2;
    // Ten steps of 0.0035 each, with the last shot long past.
    for (int i = 0; i < 10; ++i) m_Game->UpdateMissionFeatures(0, 0.0f);
    EXPECT_NEAR(m_Game->m_FightMeter, 5.0f - 0.035f, 1e-4f);
    EXPECT_FLOAT_EQ(m_Game->m_FeatureEffect.load(), 1.0f);
    // At mission difficulty 1 or less it falls a tenth slower.
    campaign.m_MissionDifficulty = 1;
    m_Game->UpdateMissionFeatures(0, 0.0f);
    // 0.0035 * 0.9 = 0.00315 for this one step.
    EXPECT_NEAR(m_Game->m_FightMeter, 5.0f - 0.035f - 0.00315f, 1e-4f);
    // Within two seconds of a shot the meter rises.
    m_Game->m_FightStamp = 0;
    m_Game->UpdateMissionFeatures(1000, 0.0f);
    EXPECT_NEAR(m_Game->m_FightMeter, 5.0f - 0.035f - 0.00315f + 0.01f, 1e-4f);
    // Below 0.01 the player's rig is wrecked, and the meter creeps back.
    m_Game->m_FightMeter = 0.005f;
    // Ten seconds before time 0, outside the two seconds in which a shot raises the meter.
    m_Game->m_FightStamp = -441000;
    m_Game->UpdateMissionFeatures(0, 0.0f);
    EXPECT_TRUE(m_Game->m_PlayerRigs[0].m_Wrecked);
    EXPECT_NEAR(m_Game->m_FightMeter, 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(m_Game->m_FeatureEffect.load(), 0.0f);
    // The sanity meter pulses with the beat at half health.
    mission.m_FightMission = false;
    mission.m_SanityMeter = true;
    Car& rig = m_Game->m_PlayerRigs[0];
    rig.m_Health = rig.m_MaxHealth * 0.5f;
    // The effect follows the beat given as the second argument: 0 on beat 0 and 1 on beat 1. The
    // same time is passed in both calls, so the beat alone makes the difference.
    m_Game->UpdateMissionFeatures(0, 0.0f);
    EXPECT_NEAR(m_Game->m_FeatureEffect.load(), 0.0f, 1e-6f);
    m_Game->UpdateMissionFeatures(0, 1.0f);
    EXPECT_NEAR(m_Game->m_FeatureEffect.load(), 1.0f, 1e-6f);
    m_Game->m_CurrentCampaign = nullptr;
}

// The windows are measured in song time. At half speed the song covers half as much in the same
// real time, so halving the windows keeps them equally long for the player.
TEST_F(RaceStart, TheGameSpeedAndWindowsFollowTheSettingAlsoWhilePaused) {
    m_Game->m_ArcadeRivalCount = 0;
    m_Game->StartSong();
    const JudgementWindows base = BaseJudgementWindows(m_Game->m_TimingDifficulty);
    m_Game->m_GameSpeed = 0.5;
    // Paused before the step, so the new speed has to be taken over without any race step running.
    m_Game->m_Paused = true;
    RunSixtyHzUpdates(*m_Game, 44100);
    EXPECT_DOUBLE_EQ(m_Game->m_CurrentGameSpeed.load(), 0.5);
    EXPECT_FLOAT_EQ(g_JudgementWindows.good, base.good * 0.5f);
    m_Game->m_Paused = false;
    m_Game->m_GameSpeed = 1.0;
    RunSixtyHzUpdates(*m_Game, 44100);
    EXPECT_DOUBLE_EQ(m_Game->m_CurrentGameSpeed.load(), 1.0);
    EXPECT_FLOAT_EQ(g_JudgementWindows.good, base.good);
}

// A sample is due when more than 44100 samples have passed since the last one. From 0 the time
// 44100 is not enough and 44101 is; the next is due at 88202, and asking again at that time adds
// none.
TEST_F(RaceStart, TheTimingSampleIsTakenOnceASecondOfSongTime) {
    struct Case {
        int64_t t, tp;
        size_t count;
    };
    const Case cases[] = {{44100, 43365, 0}, {44101, 43366, 1}, {50000, 44101, 1}, {88202, 87467, 2}, {88202, 88202, 2}};
    m_Game->m_MainThreadTimes.clear();
    m_Game->m_LastMainThreadUpdateTimeFrame = 0;
    for (const Case& c : cases) {
        m_Game->TakeTimingSample(c.t, c.tp);
        EXPECT_EQ(m_Game->m_MainThreadTimes.size(), c.count) << c.t;
    }
    // The sample is the time since the previous update in milliseconds: 735 samples are about
    // 16.67 ms.
    EXPECT_NEAR(m_Game->m_MainThreadTimes[0], 735.0f / 44100.0f * 1000.0f, 1e-3f);
    m_Game->StartSong();
    EXPECT_TRUE(m_Game->m_MainThreadTimes.empty());
}

// The beat's whole number picks the entry: 66150 is beat 1.5 and reads entry 1. Times before 0 and
// beats past the three entries, such as beat 5, read as false.
TEST_F(RaceStart, CallAndResponseBeatFlags) {
    m_Game->m_GameMode = 1;
    m_Game->m_CallBeatBits = {false, true, true};
    struct Case {
        int64_t t;
        bool boostHeld;
        bool beat, flash;
    };
    const Case cases[] = {{22050, false, false, false}, {66150, false, true, true}, {66150, true, true, false},
                          {-22050, false, false, false}, {5 * kSecond, false, false, false}};
    for (const Case& c : cases) {
        // A held boost on the second rig suppresses the flash while the beat itself stays set.
        m_Game->m_PlayerRigs[1].m_BoostHeld = c.boostHeld;
        m_Game->UpdateCallBeatFlags(c.t);
        EXPECT_EQ(m_Game->m_CallBeat, c.beat) << c.t;
        EXPECT_EQ(m_Game->m_CallFlash.load(), c.flash) << c.t;
    }
    // Outside call and response both keep their values.
    m_Game->m_GameMode = 0;
    m_Game->m_CallBeat = true;
    m_Game->UpdateCallBeatFlags(22050);
    EXPECT_TRUE(m_Game->m_CallBeat);
}

// Goes through the five rival types. All but the patrols share the racing behaviour and differ in
// their strategy, and types 3 and 4 stay out of the ranking.
TEST_F(RaceStart, EachRivalTypeInstallsItsClasses) {
    MissionNode mission;
    t_CurrentMission = &mission;
    struct Case {
        int type;
        // Plain function pointers to the casts below. dynamic_cast of a null pointer gives null,
        // so a rival left without a strategy fails the check too.
        bool (*strategy)(const AIType*);
        bool (*behaviour)(const AIBehavior*);
        bool ranked;
    };
    const Case cases[] = {
        {0, [](const AIType* t) { return dynamic_cast<const RacerType*>(t) != nullptr; },
         [](const AIBehavior* b) { return dynamic_cast<const RaceBehavior*>(b) != nullptr; }, true},
        {1, [](const AIType* t) { return dynamic_cast<const BlockerType*>(t) != nullptr; },
         [](const AIBehavior* b) { return dynamic_cast<const RaceBehavior*>(b) != nullptr; }, true},
        {2, [](const AIType* t) { return dynamic_cast<const AttackerType*>(t) != nullptr; },
         [](const AIBehavior* b) { return dynamic_cast<const RaceBehavior*>(b) != nullptr; }, true},
        {3, [](const AIType* t) { return dynamic_cast<const StayAheadType*>(t) != nullptr; },
         [](const AIBehavior* b) { return dynamic_cast<const RaceBehavior*>(b) != nullptr; }, false},
        {4, [](const AIType* t) { return dynamic_cast<const PatrolType*>(t) != nullptr; },
         [](const AIBehavior* b) { return dynamic_cast<const PatrolBehavior*>(b) != nullptr; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        mission.ReadRaceSetup({{"numrivals", 2}, {"rivaltype", c.type}});
        m_Game->StartSong();
        ASSERT_EQ(m_Game->m_ComputerCars.size(), 2u);
        for (const Car* rival : m_Game->m_ComputerCars) {
            EXPECT_TRUE(c.strategy(rival->m_Type.get()));
            EXPECT_TRUE(c.behaviour(rival->m_Behavior.get()));
            EXPECT_EQ(rival->m_Ranked, c.ranked);
        }
    }
    // The pace car of a course in speed mode, and the rival that reveals hidden notes.
    t_CurrentMission = nullptr;
    Course course;
    m_Game->m_CurrentCourse = &course;
    m_Game->m_ArcadeRivalCount = 0;
    m_Game->StartSong();
    ASSERT_EQ(m_Game->m_ComputerCars.size(), 1u);
    EXPECT_NE(dynamic_cast<const PaceCarBehavior*>(m_Game->m_ComputerCars[0]->m_Behavior.get()), nullptr);
    m_Game->m_CurrentCourse = nullptr;
    t_CurrentMission = &mission;
    // This setup names no rival count, so the single rival found afterwards is the revealing one;
    // the two from the loop's last setup are gone.
    mission.ReadRaceSetup({{"reridodarevealshiddennotes", true}, {"stayAheadRivalStartOffsetSeconds", 2.0}});
    m_Game->StartSong();
    ASSERT_EQ(m_Game->m_ComputerCars.size(), 1u);
    const Car& reridoda = *m_Game->m_ComputerCars[0];
    ASSERT_NE(dynamic_cast<const StayAheadType*>(reridoda.m_Type.get()), nullptr);
    // 2.0 s * 44100 = 88200. The static_cast relies on the dynamic_cast asserted just above.
    EXPECT_EQ(static_cast<const StayAheadType*>(reridoda.m_Type.get())->m_Lead, 88200);
    EXPECT_NE(dynamic_cast<const StayAheadBehavior*>(reridoda.m_Behavior.get()), nullptr);
    EXPECT_EQ(reridoda.m_RigAppearance, &m_Game->m_PlayerRigAppearances[1]);
    // The lead of 88200 belongs to the strategy; on the grid the rival still starts 8820 samples
    // ahead.
    EXPECT_EQ(reridoda.ToCarTime(m_Game->m_TickSample) - m_Game->m_TickSample, 8820);
}
