// The results screen on the main thread: what a finished race records, unlocks,
// saves and announces, the play log it writes, the table it fills and how the
// player leaves it.
#include <SFML/Window/Event.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio/Announcer.h"
#include "audio/Instrument.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/Progress.h"
#include "core/FileSystem.h"
#include "library/TrackListSupport.h"
#include "platform/Time.h"
#include "screens/ScoreScreen.h"
#include "song/Song.h"
#include "story/LoadoutItem.h"
#include "support/LogCapture.h"
#include "ui/RecordingNarrator.h"

namespace {

// The menu announcer: notes the events it is asked for.
class ResultsAnnouncer : public Announcer {
public:
    // The base gets the same string that Arrange() uses as the g_Announcers key and as
    // m_MenuAnnouncer, so the screen's lookup by that name ends at this object.
    ResultsAnnouncer() : Announcer("MenuAnnouncer") {}
    void Play(const std::string& eventName, float, bool forced) override {
        // Only forced requests are kept. Tests that compare the whole list therefore see the
        // verdict alone, and an unforced request would not show up in them.
        if (forced) events.push_back(eventName);
    }
    std::vector<std::string> events;
};

// A mission whose ranked hook is counted.
class CountingMission : public MissionNode {
public:
    // Replaces the base hook without calling it, so a race settled through this class moves no
    // rank. Pushing the flag records both how often the hook ran and with what outcome.
    void OnRankedRaceWon(bool failed) override { settled.push_back(failed); }
    std::vector<bool> settled;
};

// The fixture for the results screen. The arrange and check lambdas in the case tables work on a
// ResultsTest reference from inside a derived test class, where C++ forbids protected access
// through a base reference. That is why the helpers and data they touch are public, and why G()
// hands out the inherited m_Game.
class ResultsTest : public TrackListTest {
public:
    // The game, for the case tables' arrangements.
    Game& G() { return *m_Game; }

protected:
    void SetUp() override {
        TrackListTest::SetUp();
        m_Clock.AdvanceMs(1000);
        Arrange();
    }
    // A fresh game and catalogue for the next case of a table.
    void Fresh() {
        // The game holds plain pointers to cars owned by m_Rivals, so its list is emptied before
        // the cars are destroyed. The same order holds for t_CurrentSong and m_Song below.
        m_Game->m_ComputerCars.clear();
        m_Rivals.clear();
        t_CurrentMission = nullptr;
        t_CurrentSong = nullptr;
        m_Song.reset();
        Reset();
        m_Game = std::make_unique<Game>();
        m_Game->m_AssetFolder = m_Dir.Str() + "/";
        // The assignment to m_Game destroyed the previous Game, so the global has to be pointed at
        // the new one before Arrange() or a screen uses it.
        g_Game = m_Game.get();
        Arrange();
    }
    // Builds the baseline that the tests vary: one player, race mode 1, timing difficulty 0, rig
    // level 2 and no current campaign. Score() and BestTime() default to the indices [2][0] that
    // match this baseline.
    void Arrange() {
        Game& game = *m_Game;
        m_Entry = AddSong("Velkaron");
        m_Song = std::make_unique<Song>(m_Entry);
        t_CurrentSong = m_Song.get();
        game.m_MissionMode = false;
        game.m_NumPlayers = 1;
        game.m_RaceMode = 1;
        game.m_TimingDifficulty = 0;
        game.m_ScoreEligible = true;
        // 6615000 samples at 44100 per second are 150 seconds. The play log test divides by this
        // length to get its progress values.
        game.m_SongEndSample = 6615000;
        game.m_FinishSongTime = 6615000;
        game.m_Narration = 1;
        // Both the rig in play and the other rigs become active, whatever m_NumPlayers says. A
        // test that wants a rig out of use has to switch it off itself.
        for (Car& rig : game.m_PlayerRigs) {
            rig.m_Active = true;
            rig.m_RigLevel = 2;
        }
        // The announcer is made once per test and outlives Fresh(). g_Announcers owns it and
        // m_Announcer only observes it, so later calls reuse the object and just empty its events.
        if (!m_Announcer) {
            auto announcer = std::make_unique<ResultsAnnouncer>();
            // The plain pointer is taken before the move, because the unique_ptr is empty
            // afterwards.
            m_Announcer = announcer.get();
            g_Announcers["MenuAnnouncer"] = std::move(announcer);
        }
        m_Announcer->events.clear();
        game.m_MenuAnnouncer = "MenuAnnouncer";
        game.m_MenuAnnouncerSet = true;
        // The campaign belongs to the fixture and is not yet current. Tests that need one call
        // UseCampaign() after this.
        m_Campaign = std::make_unique<Campaign>();
        m_Campaign->m_Name = "Default";
    }
    // Detaches the game and the globals from objects the fixture or a test body owns before the
    // base class tears down, so nothing there can follow a pointer into a destroyed rival, course,
    // campaign, song or mission.
    void TearDown() override {
        m_Game->m_ComputerCars.clear();
        m_Game->m_CurrentCourse = nullptr;
        m_Game->m_CurrentCampaign = nullptr;
        t_CurrentSong = nullptr;
        t_CurrentMission = nullptr;
        g_Announcers.erase("MenuAnnouncer");
        TrackListTest::TearDown();
    }

public:
    // Player p judged `sync` of `notes` notes synchronized and missed the rest.
    Car& Judged(int p, int notes, int sync) {
        Car& rig = m_Game->m_PlayerRigs[p];
        // Starts from zeroed counts so that holds, bads or other tallies of an earlier call don't
        // leak in. m_Combo lives on the car, not in the counts, and keeps its value; callers set
        // it through the returned reference.
        rig.m_Judgements = JudgementCounts{};
        rig.m_Judgements.m_Notes = notes;
        rig.m_Judgements.m_Sync = sync;
        // Notes always equal sync plus miss here, which makes the expected accuracy simply sync /
        // notes: Judged(0, 10, 6) gives 4 misses and 0.6.
        rig.m_Judgements.m_Miss = notes - sync;
        return rig;
    }
    Car& Finished(int p, float seconds, int place) {
        Car& rig = m_Game->m_PlayerRigs[p];
        rig.m_Finished = true;
        // Race times are kept in samples at 44100 per second, so 100.0f becomes 4410000. The cast
        // drops any fraction of a sample.
        rig.m_FinishRaceTime = static_cast<int64_t>(seconds * 44100.0f);
        rig.m_FinalPlace = place;
        return rig;
    }
    void AddRival() {
        // The fixture owns the car and the game gets a plain pointer. Holding each car in its own
        // unique_ptr keeps its address fixed while the vector grows.
        m_Rivals.push_back(std::make_unique<Car>());
        m_Game->m_ComputerCars.push_back(m_Rivals.back().get());
    }
    void UseCampaign() {
        // The current campaign is switched to the fixture's before the game's own list is cleared,
        // so it is at no time left pointing at a campaign that the clear destroys.
        m_Game->m_CurrentCampaign = m_Campaign.get();
        m_Game->m_Campaigns.clear();
    }
    // Runs the screen as the game would: SetUp() evaluates the race, announces the verdict, writes
    // the play log and fills the table. Each call evaluates the game's present state afresh, so
    // calling it twice credits coins or counts a mission twice.
    std::unique_ptr<ScoreScreen> Results(bool failed = false) {
        auto screen = std::make_unique<ScoreScreen>(failed);
        screen->SetUp();
        return screen;
    }
    // Returns a reference into the catalogue entry, so a test can both plant an old record and
    // read the new one. The first index is the rig level, the second the timing difficulty.
    float& Score(int d = 2, int t = 0) { return m_Entry->m_Score[d][t]; }
    float& BestTime(int d = 2, int t = 0) { return m_Entry->m_BestTime[d][t]; }

    platform::FakeClock m_Clock{1000000};
    // Declared after m_Clock because it takes its address; members are destroyed in reverse order,
    // so the guard goes before the clock it points to.
    platform::ScopedClockSource m_ClockGuard{&m_Clock};
    SongData* m_Entry = nullptr;
    std::unique_ptr<Song> m_Song;
    ResultsAnnouncer* m_Announcer = nullptr;
    std::unique_ptr<Campaign> m_Campaign;
    std::vector<std::unique_ptr<Car>> m_Rivals;
};

// ---- Evaluation ----

TEST_F(ResultsTest, RecordsFollowTheRaceModeAndOnlyEverImprove) {
    // arrange runs on a fresh game before the screen exists, and check runs after its SetUp(). The
    // screen is passed in as well because the new-record flags live there and not in the
    // catalogue.
    struct Case {
        const char* name;
        std::function<void(ResultsTest&)> arrange;
        bool failed;
        std::function<void(ResultsTest&, const ScoreScreen&)> check;
    };
    const std::vector<Case> cases = {
        {"two players at one difficulty share an entry and both set a record",
         [](ResultsTest& t) {
             t.G().m_NumPlayers = 2;
             // Both players beat the entry in turn: 0.6 passes the planted 0.5, then 0.8 passes
             // the 0.6 just stored. That is why both flags are set although only one value
             // remains.
             t.Score() = 0.5f;
             t.Judged(0, 10, 6);
             t.Judged(1, 10, 8);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_FLOAT_EQ(t.Score(), 0.8f);
             EXPECT_TRUE(s.m_NewRecord[0]);
             EXPECT_TRUE(s.m_NewRecord[1]);
         }},
        {"the better value stays when the second player did worse",
         [](ResultsTest& t) {
             t.G().m_NumPlayers = 2;
             // The players are judged in order against the shared entry. Player one stores 0.8
             // first, so player two's 0.6 is compared with that and sets no record.
             t.Judged(0, 10, 8);
             t.Judged(1, 10, 6);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_FLOAT_EQ(t.Score(), 0.8f);
             EXPECT_TRUE(s.m_NewRecord[0]);
             EXPECT_FALSE(s.m_NewRecord[1]);
         }},
        {"each difficulty has its own entry",
         [](ResultsTest& t) {
             t.G().m_NumPlayers = 2;
             // Level 4 sends player two to another row of the table, so 0.6 is a record there even
             // though player one reached 0.8 on row 2.
             t.G().m_PlayerRigs[1].m_RigLevel = 4;
             t.Judged(0, 10, 8);
             t.Judged(1, 10, 6);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_FLOAT_EQ(t.Score(2), 0.8f);
             EXPECT_FLOAT_EQ(t.Score(4), 0.6f);
             EXPECT_TRUE(s.m_NewRecord[1]);
         }},
        {"full combo without a new best",
         [](ResultsTest& t) {
             t.Score() = 0.95f;
             // The full combo follows m_Combo against the note count, not the misses: a combo of
             // 10 on 10 notes counts despite two misses here, while the next case has no miss but
             // a combo of 9 and doesn't. It is also stored apart from the score, whose 0.8 stays
             // below 0.95.
             t.Judged(0, 10, 8).m_Combo = 10;
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_TRUE(t.m_Entry->m_FullCombo[2][0]);
             EXPECT_FALSE(s.m_NewRecord[0]);
             EXPECT_FLOAT_EQ(t.Score(), 0.95f);
         }},
        {"a broken combo is no full combo",
         [](ResultsTest& t) { t.Judged(0, 10, 10).m_Combo = 9; }, false,
         [](ResultsTest& t, const ScoreScreen&) { EXPECT_FALSE(t.m_Entry->m_FullCombo[2][0]); }},
        {"SPEED: an unfinished rig stores no time",
         [](ResultsTest& t) { t.G().m_RaceMode = 2; }, false,
         [](ResultsTest& t, const ScoreScreen& s) {
             // 0 stands for no time yet. A plain lower-is-better comparison would never replace
             // it, so the next case checks that a first time of 100 seconds is still taken.
             EXPECT_EQ(t.BestTime(), 0.0f);
             EXPECT_FALSE(s.m_NewRecord[0]);
         }},
        {"SPEED: a first time in any place",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             // Sixth place earns no medal, which shows that storing a time depends on finishing
             // and not on the place.
             t.Finished(0, 100.0f, 6);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_FLOAT_EQ(t.BestTime(), 100.0f);
             EXPECT_TRUE(s.m_NewRecord[0]);
         }},
        {"SPEED: a lower time replaces a higher one",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.BestTime() = 120.0f;
             t.Finished(0, 100.0f, 2);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_FLOAT_EQ(t.BestTime(), 100.0f); }},
        {"SPEED: a higher time leaves the best",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.BestTime() = 90.0f;
             t.Finished(0, 100.0f, 1);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_FLOAT_EQ(t.BestTime(), 90.0f);
             EXPECT_FALSE(s.m_NewRecord[0]);
         }},
        {"best rival beaten with a rival and first place",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.G().m_ArcadeRivalDifficulty = 3;
             // The planted 90 seconds beats the 100 driven below, so no new time is set. The rival
             // record must grow all the same, as it depends on the win and not on the time.
             t.BestTime() = 90.0f;
             t.AddRival();
             t.Finished(0, 100.0f, 1);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_EQ(t.m_Entry->m_BestRivalsBeaten[2][0], 3); }},
        {"best rival beaten only grows",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.G().m_ArcadeRivalDifficulty = 3;
             // A win against rival difficulty 3 must not lower the stored 5.
             t.m_Entry->m_BestRivalsBeaten[2][0] = 5;
             t.AddRival();
             t.Finished(0, 100.0f, 1);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_EQ(t.m_Entry->m_BestRivalsBeaten[2][0], 5); }},
        {"no best rival in second place",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.G().m_ArcadeRivalDifficulty = 3;
             t.AddRival();
             // Only the place differs from the winning case above. An entry with no rival beaten
             // reads -1, which keeps it apart from a win at difficulty 0.
             t.Finished(0, 100.0f, 2);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_EQ(t.m_Entry->m_BestRivalsBeaten[2][0], -1); }},
        {"no best rival without a rival",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 2;
             t.G().m_ArcadeRivalDifficulty = 3;
             t.Finished(0, 100.0f, 1);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_EQ(t.m_Entry->m_BestRivalsBeaten[2][0], -1); }},
        {"race mode 0 records nothing",
         [](ResultsTest& t) {
             t.G().m_RaceMode = 0;
             // The rig gets a perfect score, a full combo and a winning time together, so anything
             // that mode 0 let through would show in one of the checks.
             t.Judged(0, 10, 10).m_Combo = 10;
             t.Finished(0, 100.0f, 1);
         },
         false,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_EQ(t.Score(), 0.0f);
             EXPECT_EQ(t.BestTime(), 0.0f);
             EXPECT_FALSE(t.m_Entry->m_FullCombo[2][0]);
             EXPECT_FALSE(s.m_NewRecord[0]);
         }},
        {"a failed race records nothing",
         [](ResultsTest& t) { t.Judged(0, 10, 10).m_Combo = 10; }, true,
         [](ResultsTest& t, const ScoreScreen& s) {
             EXPECT_EQ(t.Score(), 0.0f);
             EXPECT_FALSE(t.m_Entry->m_FullCombo[2][0]);
             EXPECT_FALSE(s.m_RecordResults);
         }},
        {"a race an editor was opened in records nothing",
         [](ResultsTest& t) {
             t.G().m_ScoreEligible = false;
             t.Judged(0, 10, 10);
         },
         false, [](ResultsTest& t, const ScoreScreen&) { EXPECT_EQ(t.Score(), 0.0f); }},
        {"the timing difficulty picks the column",
         [](ResultsTest& t) {
             // Timing difficulty is the second index: the 0.7 has to land in [2][2], and [2][0]
             // must stay empty.
             t.G().m_TimingDifficulty = 2;
             t.Judged(0, 10, 7);
         },
         false,
         [](ResultsTest& t, const ScoreScreen&) {
             EXPECT_FLOAT_EQ(t.Score(2, 2), 0.7f);
             EXPECT_EQ(t.Score(2, 0), 0.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records only improve, so a value left by an earlier case would hide or fake the result
        // of the next one. The fresh catalogue has to come before arrange, which plants its values
        // in it.
        Fresh();
        c.arrange(*this);
        auto screen = Results(c.failed);
        c.check(*this, *screen);
    }
}

TEST_F(ResultsTest, CoinsComeFromRigsInUseAndIntactUnlessTheRaceFailed) {
    UseCampaign();
    m_Campaign->m_Credits = 100;
    m_Game->m_PlayerRigs[0].m_CoinsCollected = 7;
    m_Game->m_PlayerRigs[1].m_CoinsCollected = 5;
    // Rig 0 keeps its 7 coins and the 5 on rig 1 have to be left out, so 100 credits become 107.
    m_Game->m_PlayerRigs[1].m_Active = false;
    auto screen = Results();
    EXPECT_EQ(screen->m_CoinsCredited, 7) << "a rig not in use brings none, also in arcade play";
    EXPECT_EQ(m_Campaign->m_Credits, 107);

    // The rig is put back in use so that being wrecked is the only reason left for refusing its 5
    // coins.
    m_Game->m_PlayerRigs[1].m_Active = true;
    m_Game->m_PlayerRigs[1].m_Wrecked = true;
    // The coins stay on the rigs after a screen, so this second evaluation credits the 7 again and
    // takes the campaign from 107 to 114.
    screen = Results();
    EXPECT_EQ(screen->m_CoinsCredited, 7) << "a wrecked rig brings none";
    EXPECT_EQ(m_Campaign->m_Credits, 114);

    // Even rig 0, which paid out twice above, brings nothing after a failure.
    screen = Results(true);
    EXPECT_EQ(screen->m_CoinsCredited, 0);
    EXPECT_EQ(m_Campaign->m_Credits, 114);
}

TEST_F(ResultsTest, MissionsCountEachPlayerAndReportTheirOwnMedal) {
    UseCampaign();
    CountingMission mission;
    t_CurrentMission = &mission;
    m_Game->m_NumPlayers = 2;
    // The mission difficulty is the index into the success and failure counters, so this race must
    // touch index 2 alone.
    m_Campaign->m_MissionDifficulty = 2;
    // Result 1 stands for silver. The verdict table further down covers 2 as gold, 0 as bronze and
    // -1 as no medal.
    m_Game->m_RaceResult = 1;
    Judged(0, 10, 10);
    auto screen = Results();
    EXPECT_EQ(mission.m_Successes[2], 2) << "two players add 2";
    EXPECT_EQ(Score(), 0.0f) << "a mission sets no catalogue records";
    // One entry means the ranked hook ran once for the race, although the success counter went up
    // once per player.
    EXPECT_EQ(mission.settled, std::vector<bool>{false});
    EXPECT_EQ(m_Announcer->events.back(), "ScoreScreenSilverMedal");

    m_Game->m_NumPlayers = 1;
    m_Game->m_RaceResult = -2;
    screen = Results(true);
    EXPECT_EQ(mission.m_Failures[2], 1) << "a failed mission still counts";
    EXPECT_EQ(m_Announcer->events.back(), "ScoreScreenFailed");

    // These are the nearest values on either side of the valid indices 0 to 3. Using one unchecked
    // would read or write outside the counter arrays.
    for (int outside : {-1, 4}) {
        m_Campaign->m_MissionDifficulty = outside;
        screen = Results();
    }
    // The total is still the 2 successes and 1 failure from above, so neither of the two extra
    // screens was counted.
    EXPECT_EQ(mission.m_Successes[2] + mission.m_Failures[2], 3) << "a difficulty outside 0..3 counts nowhere";
    for (int tier = 0; tier < 4; ++tier)
        if (tier != 2) EXPECT_EQ(mission.m_Successes[tier] + mission.m_Failures[tier], 0);
}

// Winning at the highest unlocked rival difficulty raises both the limit and the current choice by
// one. The first row is the case that unlocks, and the rows that refuse differ from it in the
// condition they are named after.
TEST_F(ResultsTest, TheNextRivalDifficultyUnlocksOnlyForASoloWinAtTheUnlockedLevel) {
    struct Case {
        const char* name;
        // The rows give these in order: chosen rival difficulty, highest unlocked one, player
        // count, number of rivals, final place and race mode.
        int current, unlocked, players, rivals, place, mode;
        bool mission, failed, unlocks;
    };
    const Case cases[] = {
        {"a solo first place at the unlocked level", 2, 2, 1, 1, 1, 2, false, false, true},
        {"below the unlocked level", 1, 2, 1, 1, 1, 2, false, false, false},
        {"at 7 nothing more", 7, 7, 1, 1, 1, 2, false, false, false},
        {"6 unlocks 7", 6, 6, 1, 1, 1, 2, false, false, true},
        {"two players", 2, 2, 2, 1, 1, 2, false, false, false},
        {"no rival", 2, 2, 1, 0, 1, 2, false, false, false},
        {"second place", 2, 2, 1, 1, 2, 2, false, false, false},
        {"a SCORE race", 2, 2, 1, 1, 1, 1, false, false, false},
        {"a mission", 2, 2, 1, 1, 1, 2, true, false, false},
        {"a failed race", 2, 2, 1, 1, 1, 2, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        // The presence of progress.json is checked below as the sign that an unlock was saved, so
        // a file written by an earlier case has to go first.
        std::filesystem::remove_all(m_Dir.Path() / "saves");
        CountingMission mission;
        if (c.mission) t_CurrentMission = &mission;
        m_Game->m_ArcadeRivalDifficulty = c.current;
        m_Game->m_HighestUnlockedRivalDifficulty = c.unlocked;
        m_Game->m_NumPlayers = c.players;
        m_Game->m_RaceMode = c.mode;
        for (int i = 0; i < c.rivals; ++i) AddRival();
        Finished(0, 100.0f, c.place);
        auto screen = Results(c.failed);
        EXPECT_EQ(screen->m_RivalDifficultyUnlocked, c.unlocks);
        // The limit and the chosen difficulty move together: 2 and 2 become 3 and 3, while at 7
        // both stay where they are.
        EXPECT_EQ(m_Game->m_HighestUnlockedRivalDifficulty, c.unlocks ? c.unlocked + 1 : c.unlocked);
        EXPECT_EQ(m_Game->m_ArcadeRivalDifficulty, c.unlocks ? c.current + 1 : c.current);
        EXPECT_EQ(std::filesystem::exists(m_Dir.Path() / "saves" / "progress.json"), c.unlocks);
        // The mission is local to this pass of the loop, so the global must let go of it before
        // the next Fresh() or the end of the test.
        t_CurrentMission = nullptr;
    }
}

TEST_F(ResultsTest, CoursesAreCombinedRecordedAndRankedCoursesUnlockDifficulties) {
    SongData* second = AddSong("Ostrevan");
    Course* course = AddCourse("Trial Sequence 01", {m_Entry, second}, true);
    m_Game->m_CurrentCourse = course;
    // Index 1 is the second and last song, so the screen sees a course that has been driven to its
    // end.
    m_Game->m_CourseSongIndex = 1;
    Car& rig = m_Game->m_PlayerRigs[0];
    // The first song's tallies, stored when the second began loading.
    Judged(0, 10, 9);
    Finished(0, 60.0f, 1);
    // Puts the first song's counts and time into the per-player lists. It has to run between the
    // two songs, because the next Judged() and Finished() overwrite the same rig.
    m_Game->ResizePlayerLists(0);
    Judged(0, 20, 20);
    Finished(0, 90.0f, 1);
    m_Game->m_RaceMode = 2;
    struct Case {
        int rankedIndex, unlockedBefore, unlockedAfter;
    };
    // Each row fits the larger of the old limit and rankedIndex + 2: index 1 lifts 2 to 3, index 2
    // lifts 2 or 3 to 4, and index 1 leaves 4 alone. Index 0 gives 2 and so unlocks nothing here.
    const Case unlocks[] = {{1, 2, 3}, {2, 2, 4}, {2, 3, 4}, {1, 4, 4}, {0, 2, 2}};
    course->m_RankedIndex = unlocks[0].rankedIndex;
    m_Game->m_HighestUnlockedDifficulty = unlocks[0].unlockedBefore;
    auto screen = Results();
    // 10 notes of the stored song plus 20 of the last one. The sync count adds up likewise, 9 + 20
    // = 29, and the sums are written back to the rig itself.
    EXPECT_EQ(rig.m_Judgements.m_Notes, 30) << "the course is evaluated on its summed counts";
    EXPECT_EQ(rig.m_Judgements.m_Sync, 29);
    // Each song's time was cut to whole samples before the sum, so the expectation casts the two
    // parts separately: 2646000 + 3969000 = 6615000 samples, or 150 seconds.
    EXPECT_EQ(rig.m_FinishRaceTime, static_cast<int64_t>(60.0f * 44100.0f) + static_cast<int64_t>(90.0f * 44100.0f));
    // The rig drives at level 2, yet the record belongs in row 0. The empty song entry on the next
    // line is read at level 2, where a single race would have stored its time.
    EXPECT_NEAR(course->m_BestTime[0][0], 150.0f, 0.001f) << "a ranked course records at difficulty 0";
    EXPECT_EQ(m_Entry->m_BestTime[2][0], 0.0f) << "the songs themselves record nothing";
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_Time].m_Values[0].m_String, "2'30\"000");
    EXPECT_EQ(PlayerCourseRanks::Get().m_TimeRank.load(), 100u);
    EXPECT_EQ(m_Game->m_HighestUnlockedDifficulty, 3);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.Path() / "saves" / "progress.json")) << "progress saved anyway";

    for (const Case& c : unlocks) {
        // Packs both inputs into one number for the failure message: index 1 with limit 2 shows as
        // 12.
        SCOPED_TRACE(c.rankedIndex * 10 + c.unlockedBefore);
        course->m_RankedIndex = c.rankedIndex;
        m_Game->m_HighestUnlockedDifficulty = c.unlockedBefore;
        // The rig already holds the summed counts from the first screen. Emptying the lists keeps
        // the first song's tallies from being added to them again on each pass.
        m_Game->ClearPerPlayerList();
        screen = Results();
        EXPECT_EQ(m_Game->m_HighestUnlockedDifficulty, c.unlockedAfter);
    }

    // A failed course is neither combined nor recorded.
    m_Game->ClearPerPlayerList();
    Judged(0, 10, 9);
    m_Game->ResizePlayerLists(0);
    Judged(0, 20, 20);
    // The successful runs above left 150 seconds here. Back at 0, any time that the failed course
    // stored would show.
    course->m_BestTime[0][0] = 0.0f;
    m_Game->m_HighestUnlockedDifficulty = 2;
    // With this index a successful course would lift the limit from 2 to 4, so an unchanged 2 is
    // due to the failure alone.
    course->m_RankedIndex = 2;
    screen = Results(true);
    // 20 is the last song on its own; a combined course would read 30.
    EXPECT_EQ(rig.m_Judgements.m_Notes, 20);
    EXPECT_EQ(course->m_BestTime[0][0], 0.0f);
    EXPECT_EQ(m_Game->m_HighestUnlockedDifficulty, 2) << "no unlock after a failure";
}

// The verdict comes from the mission result during a mission, from the accuracy in mode 1 and from
// the place in mode 2, while a failed race overrides them. The accuracy bands include their lower
// bound, so the table pairs exact limits with values just below, such as 990 and 989 in a
// thousand.
TEST_F(ResultsTest, TheVerdictFollowsTheAccuracyBandsThePlaceAndTheMission) {
    struct Case {
        const char* name;
        int mode, notes, sync, place, missionResult;
        bool mission, failed;
        // The one event expected from the announcer, or null when the screen has to stay silent.
        const char* event;
    };
    const Case cases[] = {
        {"exactly 1.0", 1, 100, 100, 0, 0, false, false, "ScoreScreenQuadrupleGoldMedal"},
        {"exactly 0.99", 1, 100, 99, 0, 0, false, false, "ScoreScreenTripleGoldMedal"},
        {"just below 0.99", 1, 1000, 989, 0, 0, false, false, "ScoreScreenDoubleGoldMedal"},
        {"exactly 0.97", 1, 100, 97, 0, 0, false, false, "ScoreScreenDoubleGoldMedal"},
        {"exactly 0.95", 1, 100, 95, 0, 0, false, false, "ScoreScreenGoldMedal"},
        {"just below 0.95", 1, 1000, 949, 0, 0, false, false, "ScoreScreenSilverMedal"},
        {"exactly 0.90", 1, 100, 90, 0, 0, false, false, "ScoreScreenSilverMedal"},
        {"exactly 0.85", 1, 100, 85, 0, 0, false, false, "ScoreScreenBronzeMedal"},
        {"just below 0.85", 1, 1000, 849, 0, 0, false, false, "ScoreScreenSuccess"},
        {"no notes at all", 1, 0, 0, 0, 0, false, false, "ScoreScreenSuccess"},
        {"first place", 2, 10, 10, 1, 0, false, false, "ScoreScreenGoldMedal"},
        {"second place", 2, 10, 10, 2, 0, false, false, "ScoreScreenSilverMedal"},
        {"third place", 2, 10, 10, 3, 0, false, false, "ScoreScreenBronzeMedal"},
        {"fourth place", 2, 10, 10, 4, 0, false, false, "ScoreScreenSuccess"},
        {"failed", 1, 100, 100, 0, 0, false, true, "ScoreScreenFailed"},
        {"mission gold", 1, 100, 10, 0, 2, true, false, "ScoreScreenGoldMedal"},
        {"mission bronze", 2, 100, 10, 4, 0, true, false, "ScoreScreenBronzeMedal"},
        {"mission without a medal", 1, 100, 100, 0, -1, true, false, "ScoreScreenFailed"},
        {"race mode 0", 0, 100, 100, 1, 0, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No Fresh() here: the same game serves all rows, so the events of the previous verdict
        // are removed by hand.
        m_Announcer->events.clear();
        CountingMission mission;
        t_CurrentMission = c.mission ? &mission : nullptr;
        m_Game->m_RaceMode = c.mode;
        m_Game->m_RaceResult = c.missionResult;
        Judged(0, c.notes, c.sync);
        // Place 0 means the row sets no finish, and one from an earlier row then stays on the rig.
        // That doesn't matter, since the rows with place 0 are all mode 1, where the verdict
        // doesn't look at the place.
        if (c.place) Finished(0, 100.0f, c.place);
        auto screen = Results(c.failed);
        if (c.event)
            EXPECT_EQ(m_Announcer->events, std::vector<std::string>{c.event});
        else
            EXPECT_TRUE(m_Announcer->events.empty());
        t_CurrentMission = nullptr;
    }
}

TEST_F(ResultsTest, ARaceWithoutNotesReadsZeroAndSetsNoBestScore) {
    // With no notes the accuracy would be 0 divided by 0. The screen has to read it as zero, which
    // sets no record and falls below every medal band.
    Judged(0, 0, 0);
    auto screen = Results();
    EXPECT_EQ(Score(), 0.0f);
    EXPECT_FALSE(screen->m_NewRecord[0]);
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_Accuracy].m_Values[0].m_String, "0.00%");
    EXPECT_EQ(m_Announcer->events, std::vector<std::string>{"ScoreScreenSuccess"});
}

TEST_F(ResultsTest, ASongOutsideTheCatalogueRecordsNothingAndLogsAnEmptyName) {
    SongData stray;
    stray.m_Name = "Stray";
    // A Song without catalogue data behind it. The screen has to cope with the null entry both
    // when it stores records and when it writes the log.
    Song song(nullptr);
    t_CurrentSong = &song;
    Judged(0, 10, 10);
    // Capturing starts before Results(), because the play log is written during the screen's
    // SetUp().
    testsupport::LogCapture capture;
    auto screen = Results();
    EXPECT_EQ(Score(), 0.0f);
    EXPECT_FALSE(screen->m_NewRecord[0]);
    const std::string log = capture.Text();
    // The two spaces are the empty track name between its separators; "medium" still follows
    // because it comes from the rig and not from the song.
    EXPECT_NE(log.find("\tTrack:  medium\n"), std::string::npos) << log;
    EXPECT_NE(log.find("PLAY LOG END"), std::string::npos);
    // The local Song dies with this test body, so the global goes back to the fixture's song.
    t_CurrentSong = m_Song.get();
}

TEST_F(ResultsTest, ScoresAndProgressAreSavedAndAFailedSaveKeepsTheOldFile) {
    m_Game->m_RaceMode = 1;
    // A combo equal to the note count gives the entry a full combo, which is then looked for in
    // the saved file.
    Judged(0, 10, 10).m_Combo = 10;
    auto screen = Results();
    const nlohmann::json scores = nlohmann::json::parse(Read("saves/scores.json"));
    EXPECT_EQ(scores["version"], 1);
    ASSERT_TRUE(scores["scores"].is_object()) << scores.dump();
    // dump() without an indent writes no spaces, so this exact text can be searched for without
    // knowing where in the document the song is stored.
    EXPECT_NE(scores.dump().find("\"fullcombo\":true"), std::string::npos) << scores.dump();

    // A failed results screen saves the scores too, without the song's record.
    std::filesystem::remove(Abs("saves/scores.json"));
    // Wipes what the first screen recorded. If the song's name still turned up in the file, the
    // failed race would have put its perfect 1.0 there.
    Score() = 0.0f;
    m_Entry->m_FullCombo[2][0] = false;
    screen = Results(true);
    const nlohmann::json failed = nlohmann::json::parse(Read("saves/scores.json"));
    EXPECT_EQ(failed["version"], 1);
    EXPECT_EQ(failed.dump().find("Velkaron"), std::string::npos) << failed.dump();

    // A progress save that cannot be written says so and leaves the old file.
    Write("saves/progress.json", std::string(R"({"campaign":"Default","totalPlayTimeSeconds":12.5})"));
    testsupport::LogCapture capture;
    // Arms a failure for the next atomic write only, so it has to stand directly before the save
    // under test. Breaking off after 3 bytes imitates a write that stopped partway.
    FileSystem::FailNextAtomicWriteAfterBytes(3);
    SaveProgress(false);
    EXPECT_NE(capture.Text().find("NOT SAVED FAILED TO WRITE saves\\progress.json"), std::string::npos);
    // The old text must survive byte for byte: the broken write may not have touched the real
    // file.
    EXPECT_EQ(Read("saves/progress.json"), R"({"campaign":"Default","totalPlayTimeSeconds":12.5})");
}

TEST_F(ResultsTest, ProgressReadsBackUnlocksPlayTimeAndKeepsUnknownKeys) {
    UseCampaign();
    // UseCampaign() emptied the game's list. This test needs a campaign in the list itself whose
    // name matches the "campaign-Default" key of the file, and makes that one current in place of
    // the fixture's.
    m_Game->m_Campaigns.push_back(std::make_unique<Campaign>());
    m_Game->m_Campaigns.back()->m_Name = "Default";
    m_Game->m_CurrentCampaign = m_Game->m_Campaigns.back().get();
    Write("saves/progress.json",
          std::string(R"({"campaign-Default":{"credits":40,"progress":[{"missionname":"M1"}],"mod":"kept"},)"
                      R"("unlocks":{"difficulty":3,"rivalDifficulty":9,"shop":true},"totalPlayTimeSeconds":600.5,)"
                      R"("raceType":2,"numRivals":3,"rivalDifficulty":5,"lastPlayedSong":"Velkaron"})"));
    // Loading parses the file into a document and reading applies it to the game. The file has two
    // keys called rivalDifficulty: the one under "unlocks" is the limit, the one at the top level
    // is the last choice.
    ReadProgressDocument(LoadProgressDocument());
    Game& game = *m_Game;
    EXPECT_EQ(game.m_HighestUnlockedDifficulty, 3);
    EXPECT_EQ(game.m_HighestUnlockedRivalDifficulty, 7) << "above 7 reads as 7";
    EXPECT_TRUE(game.m_UnlockedShop);
    EXPECT_FLOAT_EQ(game.m_TotalPlayTimeSeconds, 600.5f);
    EXPECT_EQ(game.m_SavedRaceType, 2);
    EXPECT_EQ(game.m_SavedNumRivals, 3);
    EXPECT_EQ(game.m_SavedRivalDifficulty, 5);
    // The file stores only the song's name; reading it has to find the catalogue entry of that
    // name.
    EXPECT_EQ(game.m_LastSelectedPlayable.load(), m_Entry);
    EXPECT_EQ(game.m_CurrentCampaign->m_Credits, 40);
    EXPECT_TRUE(game.m_CurrentCampaign->m_Started);

    // Changed after loading, so the saved file can be told apart from the loaded one: this value
    // must come from the game, while keys the game doesn't know must come from the old document.
    game.m_TotalPlayTimeSeconds = 700.0f;
    // With a backup asked for (the first save of a run also makes one).
    SaveProgress(true);
    const nlohmann::json saved = nlohmann::json::parse(Read("saves/progress.json"));
    EXPECT_EQ(saved["campaign-Default"]["mod"], "kept");
    EXPECT_EQ(saved["campaign-Default"]["progress"][0]["missionname"], "M1");
    EXPECT_EQ(saved["unlocks"]["difficulty"], 3);
    EXPECT_FLOAT_EQ(saved["totalPlayTimeSeconds"].get<float>(), 700.0f);
    EXPECT_TRUE(std::filesystem::exists(m_Dir.Path() / "saves" / "oldprogress1.json")) << "the old file is kept as a copy";

    // Broken files change nothing and crash nothing.
    for (const char* text : {"{", "[]", "{\"unlocks\":5,\"totalPlayTimeSeconds\":\"x\"}"}) {
        // The three texts are cut-off JSON, valid JSON that isn't an object, and an object whose
        // values have the wrong types.
        SCOPED_TRACE(text);
        Write("saves/progress.json", std::string(text));
        // Set anew on each pass to a value that neither the file nor a default of zero would
        // explain, so any overwrite shows.
        game.m_HighestUnlockedDifficulty = 4;
        ReadProgressDocument(LoadProgressDocument());
        EXPECT_EQ(game.m_HighestUnlockedDifficulty, 4);
    }
}

// ---- Play log ----

TEST_F(ResultsTest, ThePlayLogRecordsPlayerOneExactly) {
    Game& game = *m_Game;
    game.m_NumPlayers = 2;
    game.m_RaceMode = 2;
    // 5534550 samples are 125.5 seconds. The log shows them as 2'05"500 and, against the 150
    // second song, as 0.836667.
    game.m_FinishSongTime = 5534550;
    Car& rig = game.m_PlayerRigs[0];
    JudgementCounts& c = rig.m_Judgements;
    c = JudgementCounts{};
    c.m_Notes = 10;
    c.m_Holds = 2;
    c.m_Sync = 6;
    c.m_Great = 2;
    c.m_Good = 1;
    c.m_Bad = 1;
    c.m_HoldsKept = 2;
    rig.m_Finished = true;
    rig.m_FinishRaceTime = 5534550;
    rig.m_FinalPlace = 1;
    rig.m_BoostCount = 3;
    rig.m_HyperCount = 2;
    rig.m_HyperCompletions = 1;
    // The four points are given different values, 1 to 4, so that a swapped pair would show in the
    // line with Health, Cornering, TopSpeed and Accel.
    for (int i = 0; i < 4; ++i) rig.m_StatPoints[i] = i + 1;
    LoadoutItem shield;
    shield.m_Name = "shield";
    shield.m_Title = "Deflector";
    // Slot 2 is filled while 0 and 1 stay empty. The log has to skip empty slots and print a
    // single item line.
    rig.m_EquippedItems[2] = &shield;
    rig.m_EquippedItemLevels[2] = 2;
    LoadoutItem other;
    other.m_Name = "second player's";
    // Must not appear in the expected text: in a two-player race the log still describes player
    // one only.
    game.m_PlayerRigs[1].m_EquippedItems[0] = &other;
    game.m_GameSpeed = 1.0;
    game.m_RenderThreadTimes = {4, 6};
    // Intervals are in samples and the log prints milliseconds: 441 is 10, 882 is 20 and 44 is
    // 0.997732. They sum to 1367, so the average is 455.67 samples or 10.3326 ms.
    game.m_InputPollIntervals = {441, 882, 44};
    game.m_MainThreadTimes = {10001.0f, 20000.0f};
    // The log adds the race to this total before printing it: 60 + 125.5 = 185.5 seconds, or
    // 3.09167 minutes.
    game.m_TotalPlayTimeSeconds = 60.0f;
    game.m_TutorialRestarts = 1;
    // Built without SetUp(), which would write the log once by itself and add the play time a
    // second time. The table is therefore still empty, and the time cell has to be filled by hand.
    auto screen = std::make_unique<ScoreScreen>(false);
    // The table the log repeats, as SetUp fills it first.
    screen->m_Rows[ScoreScreen::Row_Time].m_Values[0].SetString(ScoreScreen::FinishTimeText(rig.m_FinishRaceTime));
    const std::string expected =
        "######################### PLAY LOG START #########################\n"
        "\ttiming mode: 0\n"
        "\tMission: free play\n"
        "\tgame mode: 0\n"
        "\tTrack: Velkaron medium\n"
        "\ttime: 2'05\"500\n"
        "\ttimepc: 0.836667\n"
        "\tscore: 0.773585 --- 87/(106-0=106)\n"
        "\tsync: 6\n"
        "\tperf: 2\n"
        "\tgood: 1\n"
        "\tbad:  1\n"
        "\tmiss: 0\n"
        "\tmisspc: 0.1\n"
        "\tholds: 2/2\n"
        "\tboosts:         3\n"
        "\thypers:         1/2\n"
        "\tHealth: 1 Cornering: 2 TopSpeed: 3 Accel: 4\n"
        "\tCheckpoint resets:    1\n"
        "\tItem: shield - Deflector level:2\n"
        "\tSong success\n"
        "\tDead: 0\n"
        "\tSong Progress: 0.836667\n"
        "\trender thread time avg: 5\n"
        "\tinput thread time avg: 10.3326\n"
        "\tbiggest input thread times: 20 10 0.997732 \n"
        "\tmain thread time avg: 15000.5\n"
        "\tmain thread time min: 10000\n"
        "\tmain thread time max: 20000\n"
        "\tTotal play time minutes: 3.09167\n"
        "######################### PLAY LOG END #########################\n";
    EXPECT_EQ(screen->WritePlayLog(), expected);
    // Writing the log is not free of side effects: the one call above is what added the race's
    // 125.5 seconds.
    EXPECT_FLOAT_EQ(game.m_TotalPlayTimeSeconds, 60.0f + 125.5f);
}

TEST_F(ResultsTest, ThePlayLogOfAMissionAndItsInputTimes) {
    UseCampaign();
    CountingMission mission;
    mission.m_Name = "Mission1-2";
    mission.m_Title = "Night Run";
    // Attempts are planted and only read by the log, while the success next to them is counted by
    // the screen itself.
    mission.m_Attempts[1] = 4;
    t_CurrentMission = &mission;
    m_Game->m_RaceResult = 2;
    for (int difficulty : {0, 1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        m_Campaign->m_MissionDifficulty = difficulty;
        // A new capture on each pass, so a line logged for one difficulty can't satisfy the search
        // for the next.
        testsupport::LogCapture capture;
        auto screen = Results();
        const std::string log = capture.Text();
        EXPECT_NE(log.find("\tMission: Mission1-2 - Night Run\n"), std::string::npos) << log;
        // Difficulty 1 alone reads as standard; 0, 2 and 3 are all expected as challenge.
        EXPECT_NE(log.find(difficulty == 1 ? "\tMission difficulty: standard\n" : "\tMission difficulty: challenge\n"),
                  std::string::npos);
        // The success counter at index 1 starts at 0 and must print as 1, so the mission has to be
        // counted before the log is written.
        if (difficulty == 1)
            EXPECT_NE(log.find("\tAttempts: 4 Successes: 1 Failures: 0\n"), std::string::npos)
                << "the counters after this race";
        EXPECT_NE(log.find("\tMission success - medal: 2\n"), std::string::npos);
    }
    t_CurrentMission = nullptr;

    // 25 input times print the 10 largest, descending.
    m_Game->m_InputPollIntervals.clear();
    // Multiples of 441 samples are whole steps of 10 ms, from 10 to 250. The ten largest are 250
    // down to 160, and because they are added in ascending order the log has to sort them.
    for (int i = 1; i <= 25; ++i) m_Game->m_InputPollIntervals.push_back(i * 441);
    auto screen = std::make_unique<ScoreScreen>(false);
    const std::string log = screen->WritePlayLog();
    EXPECT_NE(log.find("\tbiggest input thread times: 250 240 230 220 210 200 190 180 170 160 \n"),
              std::string::npos)
        << log;
    // Without song length or judgements the block is whole all the same.
    m_Game->m_SongEndSample = 0;
    Judged(0, 0, 0);
    const std::string empty = screen->WritePlayLog();
    EXPECT_NE(empty.find("\ttimepc: "), std::string::npos);
    EXPECT_NE(empty.find("PLAY LOG END"), std::string::npos);
    EXPECT_NE(empty.find("\tbiggest input thread times: "), std::string::npos);
}

TEST_F(ResultsTest, ThePlayLogReadsTheRenderTimesWhileTheRenderThreadAddsThem) {
    auto screen = std::make_unique<ScoreScreen>(false);
    // One sample is stored before the thread starts, so even the first log written below has an
    // average of 5 to print.
    m_Game->SampleRenderThreadTime(44101, 5);
    std::atomic<bool> done{false};
    std::thread render([&] {
        // One sample a second of track time; a frame half a second on is not kept.
        for (int64_t second = 2; second <= 2000; ++second) {
            // This frame comes 22051 samples after the last one kept, about half a second, and has
            // to be dropped. It carries 7 instead of 5, so keeping it would move the average and
            // fail the test.
            m_Game->SampleRenderThreadTime(second * 44101 - 22050, 7);
            m_Game->SampleRenderThreadTime(second * 44101, 5);
        }
        // Set after the last sample, so the reading loop overlaps the additions for as long as
        // they go on.
        done = true;
    });
    bool averaged = true;
    // Tests the condition at the end, so at least one log is written even if the render thread is
    // already finished. After a wrong average the && stops further logs and keeps the failure.
    do {
        averaged = averaged && screen->WritePlayLog().find("\trender thread time avg: 5\n") != std::string::npos;
    } while (!done.load());
    // The join has to come before the comparison below, which reads the vector directly while no
    // other thread may be adding to it.
    render.join();
    EXPECT_TRUE(averaged);
    // The sample stored up front plus one for each second from 2 to 2000 makes 2000, each of them
    // 5.
    EXPECT_EQ(m_Game->m_RenderThreadTimes, std::vector<int>(2000, 5));
}

// ---- Presentation ----

TEST_F(ResultsTest, TheTableShowsItsRowsByRaceModeAndFormatsItsValues) {
    struct Case {
        int mode;
        bool place, time;
    };
    // Mode 0 shows the time without a place, mode 1 neither and mode 2 both. The top speed row
    // goes with the time row.
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{2, true, true}}) {
        SCOPED_TRACE(c.mode);
        m_Game->m_RaceMode = c.mode;
        auto screen = Results();
        EXPECT_EQ(screen->IsRowShown(ScoreScreen::Row_Place), c.place);
        EXPECT_EQ(screen->IsRowShown(ScoreScreen::Row_Time), c.time);
        EXPECT_EQ(screen->IsRowShown(ScoreScreen::Row_TopSpeed), c.time);
        EXPECT_TRUE(screen->IsRowShown(ScoreScreen::Row_HoldsLanes));
        EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_Time].m_Label.m_String, "TIME (STRICT)");
    }
    // 125.123 s is 5,517,924.3 samples; the next whole sample reads as 125.123.
    EXPECT_EQ(ScoreScreen::FinishTimeText(5517925), "2'05\"123");
    // A negative time is shown as zero and not with a minus sign.
    EXPECT_EQ(ScoreScreen::FinishTimeText(-44100), "0'00\"000");

    // 9753 of 10000 gives an accuracy with two decimals that matter, 97.53%. The remaining 247
    // become misses and reappear in the bad and missed row.
    Car& rig = Judged(0, 10000, 9753);
    rig.m_TopSpeedReached = 12.5f;
    auto screen = Results();
    // Captures the screen variable by reference, so after the reassignment further down the same
    // lambda reads the new table.
    const auto value = [&](int row, int p = 0) { return screen->m_Rows[row].m_Values[p].m_String; };
    // The loop above left the race in mode 2 and the rig has not finished, so both place and time
    // read DNF.
    EXPECT_EQ(value(ScoreScreen::Row_Place), "DNF");
    EXPECT_EQ(value(ScoreScreen::Row_Time), "DNF");
    EXPECT_EQ(value(ScoreScreen::Row_TopSpeed), "112%");
    EXPECT_EQ(value(ScoreScreen::Row_Accuracy), "97.53%");
    rig.m_Judgements.m_HoldsKept = 3;
    rig.m_Judgements.m_HoldsDropped = 1;
    rig.m_Judgements.m_Bad = 2;
    // The cells are strings filled during SetUp(), so the changed counts only show on a new
    // screen.
    screen = Results();
    EXPECT_EQ(value(ScoreScreen::Row_BadMissed), "2 / 247");
    // 3 holds kept out of 3 kept plus 1 dropped.
    EXPECT_EQ(value(ScoreScreen::Row_HoldsLanes), "3 / 4");
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_Accuracy].m_Label.m_String, "ACCURACY (STRICT)");
}

TEST_F(ResultsTest, AverageTimingShowsFromMoreThanAHundredOffsets) {
    m_Game->m_NumPlayers = 2;
    Car& one = m_Game->m_PlayerRigs[0];
    Car& two = m_Game->m_PlayerRigs[1];
    // Exactly 100 offsets is the last size that hides the row. Offsets are in seconds; positive
    // values mean late and negative ones early.
    one.m_Offsets.assign(100, 0.020f);
    two.m_Offsets.assign(100, -0.012f);
    auto screen = Results();
    EXPECT_FALSE(screen->m_ShowAverageTiming) << "100 offsets are not enough";
    EXPECT_FALSE(screen->IsRowShown(ScoreScreen::Row_AverageTiming));

    // Only player one passes the limit, with 101 offsets. The row is switched on for the whole
    // table, so player two's 100 are averaged as well.
    one.m_Offsets.push_back(0.020f);
    screen = Results();
    EXPECT_TRUE(screen->m_ShowAverageTiming);
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_AverageTiming].m_Values[0].m_String, "20 ms LATE");
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_AverageTiming].m_Values[1].m_String, "12 ms EARLY")
        << "one player's offsets show the row for both";

    // The row stays because of player one, and the cell without offsets has to be empty instead of
    // showing an average over nothing.
    two.m_Offsets.clear();
    screen = Results();
    EXPECT_EQ(screen->m_Rows[ScoreScreen::Row_AverageTiming].m_Values[1].m_String, "");
    const std::string details = screen->ResultsNarration(true);
    EXPECT_NE(details.find("average timing is 20 milliseconds LATE. "), std::string::npos) << details;
    // The search starts at player two's section, so the sentence found above for player one
    // doesn't count.
    EXPECT_EQ(details.find("average timing is", details.find("player 2. ")), std::string::npos)
        << "a player without offsets has no average sentence";
}

TEST_F(ResultsTest, TheSpokenSummaryOnArrivalAndWithDetails) {
    RecordingNarrator narrator;
    // Device 0 makes the spoken hints name keyboard keys, f1 and enter. ResultsNarration() further
    // down returns the same sentences with their [helpbutton] and [confirmbutton] marks not yet
    // replaced.
    m_Game->m_LastInputDevice = 0;
    Judged(0, 100, 95);
    auto screen = Results();
    screen->Announce();
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_EQ(narrator.requests[0].text,
              "results. success. 95.00% accuracy. press f1 for more details. press enter to continue. ");
    EXPECT_TRUE(narrator.requests[0].interrupt);

    // The screen is not rebuilt. The narration takes race mode, place and time from the game at
    // the moment it is asked, so these changes show at once.
    m_Game->m_RaceMode = 2;
    m_Game->m_ArcadeRivalCount = 3;
    // 125.5 seconds are spoken as 2 minutes 05.500 seconds, with the seconds padded to two digits.
    Finished(0, 125.5f, 2);
    EXPECT_EQ(screen->ResultsNarration(false), "results. success. second place. finished in 2 minutes 05.500 seconds. "
                                               "[helpbutton] for more details. press [confirmbutton] to continue. ");
    m_Game->m_PlayerRigs[0].m_Finished = false;
    EXPECT_NE(screen->ResultsNarration(false).find("did not finish. "), std::string::npos);
}

// The settlement of a ranked race moves the rank before anything speaks of it.
TEST_F(ResultsTest, ARankedRaceNarratesItsOwnRankChange) {
    UseCampaign();
    // A plain MissionNode and not the counting one, because this test needs the real hook to move
    // the rank.
    MissionNode mission;
    mission.m_RankedRivals = true;
    mission.m_RatingChange = -10;  // an earlier race's
    t_CurrentMission = &mission;
    m_Game->m_RaceMode = 2;
    m_Game->m_RaceResult = 2;
    Finished(0, 100.0f, 1);
    // The loss is booked before the race and the win settled by Results(). The narration has to
    // give the net change of the race, 20, and neither the stake nor the older -10.
    mission.OnRankedRaceLost();  // the race start's stake
    auto screen = Results();
    EXPECT_EQ(mission.m_Ranks[1], 120);
    const std::string spoken = screen->ResultsNarration(false);
    EXPECT_NE(spoken.find("first place. gained 20 rating. "), std::string::npos) << spoken;

    Finished(0, 100.0f, 5);
    // Every further race needs its stake booked again first. Fifth place leaves that loss
    // standing, so the rank goes from 120 to 110.
    mission.OnRankedRaceLost();
    screen = Results();
    EXPECT_EQ(mission.m_Ranks[1], 110);
    EXPECT_NE(screen->ResultsNarration(false).find("lost 10 rating. "), std::string::npos);
}

TEST_F(ResultsTest, InputWaitsHalfASecondConfirmsOnceAndLeavesHalfASecondLater) {
    Judged(0, 10, 10);
    auto screen = Results();
    // Plays one frame: the event list is replaced, not extended, so a key from an earlier step
    // can't be seen twice.
    const auto step = [&](std::vector<sf::Event> events) {
        m_Game->m_FrameEvents = std::move(events);
        screen->Update();
    };
    sf::Event enter{};
    enter.type = sf::Event::KeyPressed;
    enter.key.code = sf::Keyboard::Enter;
    sf::Event f1 = enter;
    f1.key.code = sf::Keyboard::F1;
    RecordingNarrator narrator;
    // Exactly 500 ms after the screen opened still counts as too early, so both keys below must be
    // lost and not kept for later.
    m_Clock.AdvanceMs(500);
    step({enter, f1});
    EXPECT_EQ(screen->m_ConfirmMs.load(), 0) << "within 500 ms input is ignored";
    EXPECT_TRUE(narrator.requests.empty());
    // Two seconds of empty frames, well beyond both half-second waits: time alone must not close
    // the screen.
    for (int i = 0; i < 20; ++i) {
        m_Clock.AdvanceMs(100);
        step({});
    }
    EXPECT_EQ(m_Game->m_CurrentScreen, nullptr) << "the screen stays without input";
    step({f1});
    ASSERT_EQ(narrator.requests.size(), 1u);
    EXPECT_NE(narrator.requests[0].text.find("100.00% accuracy. best combo 0. 10 synchronized judgements. "),
              std::string::npos)
        << narrator.requests[0].text;
    step({enter});
    // The moment of confirming is stored, with 0 meaning not yet confirmed. The wait before
    // leaving is measured from it, so a second Enter must not move it.
    const int32_t confirmed = screen->m_ConfirmMs.load();
    EXPECT_GT(confirmed, 0);
    step({f1, enter});
    EXPECT_EQ(narrator.requests.size(), 1u) << "after confirming F1 speaks nothing";
    EXPECT_EQ(screen->m_ConfirmMs.load(), confirmed);
    // Again the limit itself is not enough: at 500 ms after the confirmation the screen stays, and
    // the single millisecond added next lets it go.
    m_Clock.AdvanceMs(500);
    step({});
    EXPECT_EQ(m_Game->m_CurrentScreen, nullptr);
    m_Clock.AdvanceMs(1);
    step({});
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), "SongSelectionScreen");
}

TEST_F(ResultsTest, AWonMissionWithItsEpilogDueGoesToTheStory) {
    UseCampaign();
    CountingMission mission;
    t_CurrentMission = &mission;
    // The flag and a won race together lead to the story; without them the test above ends in the
    // song selection.
    m_Game->m_PlayEpilog = true;
    m_Game->m_RaceResult = 1;
    auto screen = Results();
    // 501 is the first millisecond at which input counts. The key used here is Space, which
    // confirms just as Enter does.
    m_Clock.AdvanceMs(501);
    sf::Event space{};
    space.type = sf::Event::KeyPressed;
    space.key.code = sf::Keyboard::Space;
    m_Game->m_FrameEvents = {space};
    screen->Update();
    m_Clock.AdvanceMs(501);
    // The second update gets no input, so leaving depends only on the time passed since the
    // confirmation.
    m_Game->m_FrameEvents.clear();
    screen->Update();
    ASSERT_NE(m_Game->m_CurrentScreen, nullptr);
    EXPECT_STREQ(m_Game->m_CurrentScreen->GetName(), "DialogScreen");
    t_CurrentMission = nullptr;
}

}  // namespace
