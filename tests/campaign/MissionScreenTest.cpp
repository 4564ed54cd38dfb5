// The mission grid on the main thread: moves, tier switches, the start, the
// unlock announcements, the preview volumes, the search and the counts of
// completed objectives, on fixture grids and a settable clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "campaign/MissionScreenTexts.h"
#include "campaign/MissionUnlocks.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "screens/AccessibilityScreen.h"
#include "library/SongSelectionAssets.h"
#include "screens/ScreensTestSupport.h"
#include "story/LoadoutItem.h"
#include "story/RigNames.h"
#include "campaign/CampaignTestFixture.h"
#include "support/LogCapture.h"
#include "support/MissionMaps.h"

namespace {

// A headless game with the "Default" campaign current, a grid the test lays
// out, and the mission screen made as the title makes it.
class MissionGrid : public ::testing::Test {
public:
    // The mission maps and the table of selected indices are globals that outlive a test, so each
    // fixture starts by emptying them. Tier 1, the standard one, is set here because Open writes
    // the selection into the row of the tier current at that moment. The last drain throws away
    // sound commands queued earlier, which Refusals would otherwise count.
    MissionGrid() {
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
        game->m_HyperEndSound = std::make_unique<SoundEffect>();
        game->m_SongSelectChangeInstrument = &songSelectChange;
        game->m_UnlockInstrument = &unlockSound;
        game->m_CurrentCampaign = game->m_Campaigns.front().get();
        Default().m_MissionDifficulty = 1;
        DrainSoundEffects();
    }
    // The order matters. The screen goes first, and the delete list is emptied, while the
    // missions, instruments and game it may use are still there. The instruments are members of
    // this fixture, so the game's raw pointers to them are dropped before they die. Some tests
    // hang a SongData from their own stack on a mission; it is gone by now, so the last previewed
    // song must not go on pointing at it.
    ~MissionGrid() override {
        front.game->GoToScreen(nullptr);
        front.game->m_ScreensToDelete.clear();
        game->m_SongSelectChangeInstrument = nullptr;
        game->m_UnlockInstrument = nullptr;
        DrainSoundEffects();
        testsupport::ClearMissionMaps();
        g_SelectedMissionIndices.clear();
        g_LastPreviewedSong.store(nullptr);
    }
    Campaign& Default() { return *game->m_Campaigns.front(); }
    // The campaign's list shares ownership of the mission and the by-name map holds a bare
    // pointer, so the returned reference is good until ClearMissionMaps. The tests count on the
    // order of the calls: the first mission added has index 0, the next 1. Only the casual and
    // standard tiers get a song difficulty here; a test that looks at another tier sets its own.
    MissionNode& Add(const std::string& name, float x, float y, std::vector<MissionNode*> prerequisites = {}) {
        auto mission = std::make_shared<MissionNode>();
        mission->m_Name = name;
        mission->m_Title = name + " title";
        mission->m_Coordinates[0] = x;
        mission->m_Coordinates[1] = y;
        // The vector was taken by value, so it can be moved from. An empty one leaves the mission
        // open from the start.
        mission->m_Prerequisites = std::move(prerequisites);
        mission->m_SongDifficulty[0] = mission->m_SongDifficulty[1] = 1;
        g_CampaignMissions["Default"].push_back(mission);
        g_CampaignMissionsByName["Default"][name] = mission.get();
        return *mission;
    }
    MissionScreen& Open(int selected = 0) {
        // The index is stored before the screen is made, because the set-up already reads it to
        // place the scroll. It goes into the current tier's row, so a test that wants another tier
        // sets m_MissionDifficulty before calling Open.
        GetSelectedMissionIndices()[static_cast<size_t>(Default().m_MissionDifficulty)] = selected;
        game->GoToScreen(std::make_unique<MissionScreen>(false));
        // Screens waiting for deletion go now rather than at some later frame, so a reference kept
        // from an earlier Open should not be used after this.
        front.game->m_ScreensToDelete.clear();
        return Screen();
    }
    MissionScreen& Screen() { return front.ScreenAs<MissionScreen>(); }
    int Selected() { return GetSelectedMissionIndices()[static_cast<size_t>(Default().m_MissionDifficulty)]; }
    void Press(sf::Keyboard::Key key) { front.Press(key); }
    void Pad(int button) { front.Pad(button); }
    // Refusals heard since the last call: the hyper-end sound at 0.5 with no source.
    int Refusals() {
        // Counting empties the queue, so other effects in it are lost and a second call in a row
        // gives 0. Tests call it once without using the result to discard what the set-up queued,
        // and then again after the action.
        int count = 0;
        for (SoundEffectPlayer::SfxCommand c; SoundEffectPlayer::Get().m_Commands.try_dequeue(c);)
            if (c.m_Kind == SoundEffectPlayer::Command_Play && c.m_Effect == game->m_HyperEndSound.get() &&
                c.m_Volume == 0.5f && c.m_Source == -1)
                ++count;
        return count;
    }
    // The work is in the loop's condition: each successful dequeue removes a command, and the loop
    // ends when the queue is empty.
    static void DrainSoundEffects() {
        for (SoundEffectPlayer::SfxCommand c; SoundEffectPlayer::Get().m_Commands.try_dequeue(c);) {
        }
    }
    // Interface sounds of one instrument asked for so far, from the note queue.
    int Played(Instrument& instrument) {
        // Unlike Refusals this gives a running total. Everything dequeued is tallied under its own
        // instrument, so asking about one sound does not lose the count of another. To learn what
        // one action played, take the difference of two calls.
        for (SongNote note; g_NoteQueue.try_dequeue(note);) ++m_Played[note.m_Instrument];
        return m_Played[&instrument];
    }
    std::string LastSpoken() { return front.ui.Spoken().empty() ? std::string() : front.ui.Spoken().back(); }

    // The fixture must stay declared ahead of the reference below, which is bound to its game.
    // Members die in reverse order, so the instruments go before the game does; that is why the
    // destructor has to clear the game's pointers to them.
    FrontEndFixture front;
    ScopedGame& game = front.game;
    Instrument songSelectChange{"SongSelectChange", "", nullptr, true};
    Instrument unlockSound{"UnlockSound", "", nullptr, true};
    std::map<Instrument*, int> m_Played;
};

// ---- Navigation ----

struct MoveCase {
    const char* name;
    std::function<void(MissionGrid&)> layout;  // adds missions; the first is selected
    std::function<void(MissionGrid&)> act;
    int selected;  // afterwards
    int refusals;
};

// Each row lays out a new grid, selects mission 0, acts once and compares the selected index, the
// refusals and the change sounds. A case that expects index 0 is therefore one where nothing
// moved.
TEST_F(MissionGrid, MovesFindTheNearestReachableMissionOrRefuse) {
    auto press = [](sf::Keyboard::Key key) { return [key](MissionGrid& t) { t.Press(key); }; };
    // A sideways step aims two units away and a downward one three, and a mission has to lie
    // closer than two units to that point. From (0, 0) Right aims at (2, 0): a mission there is
    // found at distance 0, while one at (4, 0) is exactly 2 away and is refused.
    const MoveCase cases[] = {
        {"right onto a mission two units on", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 2, 0); },
         press(sf::Keyboard::Right), 1, 0},
        {"down is three units", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 0, 3); }, press(sf::Keyboard::S), 1, 0},
        {"into an empty area", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 0, 3); }, press(sf::Keyboard::Right), 0,
         1},
        {"exactly two away is not closer than two", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 4, 0); },
         press(sf::Keyboard::Right), 0, 1},
        {"onto the selected mission itself", [](MissionGrid& t) { t.Add("A", 0, 0); }, press(sf::Keyboard::Left), 0, 1},
        {"a locked mission is no target",
         [](MissionGrid& t) {
             MissionNode& a = t.Add("A", 0, 0);
             // The gate has no result, so B stays locked behind it. B sits exactly where Right
             // aims, which leaves the lock as the reason for the refusal, and the gate itself is
             // too far off to be taken instead.
             MissionNode& gate = t.Add("Gate", 20, 20);
             (void)a;
             t.Add("B", 2, 0, {&gate});
         },
         press(sf::Keyboard::Right), 0, 1},
        {"moves start from the scroll position",
         [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 2, 0); t.Add("C", 4, 0); },
         [](MissionGrid& t) {
             // The selection is still A, but with the scroll at 2 the step aims at x = 4 and finds
             // C, index 2. Counted from the selected mission it would have found B, index 1.
             t.Screen().m_ScrollX.store(2.0f);
             t.Press(sf::Keyboard::Right);
         },
         2, 0},
        {"K wraps to the last", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 9, 9); t.Add("C", 19, 19); },
         [](MissionGrid& t) { t.Press(sf::Keyboard::K); }, 2, 0},
        {"K wraps backwards and skips a locked mission",
         [](MissionGrid& t) {
             MissionNode& a = t.Add("A", 0, 0);
             t.Add("B", 9, 9);
             // The indices are A 0, B 1, Gate 2 and Locked 3. Going back from 0 wraps to 3, which
             // is locked, so the search goes on to the gate at 2.
             MissionNode& gate = t.Add("Gate", 20, 20);
             (void)a;
             t.Add("Locked", 30, 30, {&gate});
         },
         [](MissionGrid& t) { t.Press(sf::Keyboard::K); }, 2, 0},
        {"J skips results when missions are not replayable",
         [](MissionGrid& t) {
             t.Default().m_ReplayableMissions = false;
             t.Add("A", 0, 0);
             // The result is stored at tier 1 because that is the tier being played. With replays
             // off J passes over index 1 and stops at 2.
             t.Add("Done", 9, 9).m_States[1] = 1;
             t.Add("C", 19, 19);
         },
         [](MissionGrid& t) { t.Press(sf::Keyboard::J); }, 2, 0},
        {"J with nothing to reach", [](MissionGrid& t) { t.Add("A", 0, 0); },
         [](MissionGrid& t) { t.Press(sf::Keyboard::J); }, 0, 1},
        {"the right stick down is next", [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 9, 9); },
         [](MissionGrid& t) { t.Pad(19); }, 1, 0},
        {"a pad direction replaces the keyboard's in one frame",
         [](MissionGrid& t) { t.Add("A", 0, 0); t.Add("B", 2, 0); t.Add("C", -2, 0); },
         [](MissionGrid& t) { t.front.Frame({UiFixture::Key(sf::Keyboard::Right)}, {ControllerEvent{0, 0, 10}}); }, 2,
         0},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearMissionMaps();
        // A case may have turned replays off, and the campaign is shared by all the rows, so the
        // flag is put back before each layout.
        Default().m_ReplayableMissions = true;
        c.layout(*this);
        Open(0);
        front.Frame();
        // The value is dropped on purpose: this empties the queue of refusals from the set-up and
        // the first frame, so the check below sees just those of the action.
        Refusals();
        const int before = Played(songSelectChange);
        c.act(*this);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Refusals(), c.refusals);
        // A move plays the change sound, and the selection change once more.
        EXPECT_EQ(Played(songSelectChange) - before, c.selected != 0 ? 2 : 0);
    }
}

// The description is that of the mission arrived at: from B at (2, 0) the neighbour is A, two
// units to the left. The hint flag is set after the first frame so that the move is what clears
// it.
TEST_F(MissionGrid, AMovedSelectionIsSpokenAndAMoveRightClearsTheHint) {
    Add("A", 0, 0);
    Add("B", 2, 0);
    Open(0);
    front.Frame();
    game->m_ShowNextMissionHint.store(true);
    Press(sf::Keyboard::Right);
    EXPECT_FALSE(game->m_ShowNextMissionHint.load());
    EXPECT_EQ(LastSpoken(), "B title, not yet complete, there is a mission to the left ");
}

TEST_F(MissionGrid, HoldingTheStickRepeatsAfter300MsThenEvery60) {
    // The missions stand two units apart, one sideways step, so each repeat has a next one to land
    // on.
    for (int i = 0; i < 10; ++i) Add("M" + std::to_string(i), static_cast<float>(2 * i), 0);
    Open(0);
    front.Frame();
    front.Frame({}, {ControllerEvent{0, 0, 17}});
    EXPECT_EQ(Selected(), 1);
    std::vector<int> moves;
    // The clock goes on one millisecond per frame so that the exact frame of each repeat is seen.
    // The steps are due at 301, 362 and 423 ms and a fourth would come at 484, so 430 ms holds
    // exactly three.
    for (int ms = 1; ms <= 430; ++ms) {
        front.clock.AdvanceMs(1);
        // The drawing's scroll follows the selection.
        MissionNode* selected = g_MissionGrid[static_cast<size_t>(Selected())];
        // Moves are aimed from the scroll position, and no drawing runs here to move it. Left at
        // 0, every repeat would aim at x = 2 again and the selection would stay on mission 1.
        Screen().m_ScrollX.store(selected->m_Coordinates[0]);
        const int before = Selected();
        front.Frame();
        if (Selected() != before) moves.push_back(ms);
    }
    // The repeater counts "more than": each step comes at the first frame past it.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], 301);
    EXPECT_EQ(moves[1] - moves[0], 61);
    EXPECT_EQ(moves[2] - moves[1], 61);
}

TEST_F(MissionGrid, OnCasualAMissionWithoutAStandardSongDifficultySwitchesToStandard) {
    Add("A", 0, 0);
    // A zero in the standard slot stands for no standard song difficulty. Moving onto B from
    // casual therefore changes the tier from 0 to 1, while the casual row still records that B,
    // index 1, was selected.
    Add("B", 2, 0).m_SongDifficulty[1] = 0;
    Default().m_MissionDifficulty = 0;
    Open(0);
    front.Frame();
    Press(sf::Keyboard::Right);
    EXPECT_EQ(Default().m_MissionDifficulty, 1);
    EXPECT_EQ(GetSelectedMissionIndices()[0], 1);
}

struct TierCase {
    int from;
    bool fixed;
    std::function<void(MissionGrid&)> act;
    int to;
};

// Forward goes 1, 2, 3 and back to 1; backward goes the other way round. Casual is a way in but
// not a stop: from 0, Tab gives 1 and left gives 3.
TEST_F(MissionGrid, TierKeysCycleStandardChallengeUltraAndNeverCasual) {
    const auto tab = [](MissionGrid& t) { t.Press(sf::Keyboard::Tab); };
    const auto right = [](MissionGrid& t) { t.Pad(13); };
    const auto left = [](MissionGrid& t) { t.Pad(12); };
    // This calls the screen's method directly instead of sending a key. The last case shows the
    // difference: with a fixed difficulty Tab and left leave the tier at 1, yet this call still
    // sets 3.
    const auto click3 = [](MissionGrid& t) { t.Screen().SetMissionDifficulty(3); };
    const TierCase cases[] = {{1, false, tab, 2},   {2, false, tab, 3},  {3, false, tab, 1},   {3, false, right, 1},
                              {1, false, left, 3},  {2, false, left, 1}, {0, false, tab, 1},   {0, false, left, 3},
                              {1, true, tab, 1},    {1, true, left, 1},  {1, true, click3, 3}};
    Add("A", 0, 0);
    for (const TierCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.fixed ? " fixed" : "") + " -> " + std::to_string(c.to));
        Default().m_FixedMissionDifficulty = c.fixed;
        // The tier is set before Open, since Open stores the selection in the row of the current
        // tier.
        Default().m_MissionDifficulty = c.from;
        Open(0);
        front.Frame();
        c.act(*this);
        EXPECT_EQ(Default().m_MissionDifficulty, c.to);
    }
}

TEST_F(MissionGrid, ATierSwitchIsSpokenAnnouncedAndCarriesTheSelection) {
    Add("A", 0, 0);
    Add("B", 2, 0);
    // The challenge row starts at 0 and Open puts 1 in the standard row, so a 1 found in the
    // challenge row afterwards must have been carried over by the switch.
    GetSelectedMissionIndices()[2] = 0;
    Open(1);
    front.Frame();
    // Announcements from opening the screen are dropped, so that the list compared below holds
    // those of the switch alone.
    front.announcer->events.clear();
    Press(sf::Keyboard::Tab);
    EXPECT_EQ(Default().m_MissionDifficulty, 2);
    // Both are open at both tiers: the selection carries over, and no description follows.
    EXPECT_EQ(GetSelectedMissionIndices()[2], 1);
    EXPECT_EQ(LastSpoken(), "Mission difficulty changed to challenge. ");
    EXPECT_EQ(front.announcer->events, std::vector<std::string>{"ChallengeDifficultySelected"});
}

// ---- Selection repair ----

TEST_F(MissionGrid, AnIndexOutsideTheGridBecomesZeroAtTheFirstUpdate) {
    // The mission lies away from the origin on purpose: a scroll of 0 then shows that the set-up
    // did not take its position of (3, 6).
    Add("A", 3, 6);
    MissionScreen& screen = Open(7);
    // The set-up starts the scroll at the origin for an index it cannot read.
    EXPECT_EQ(screen.m_ScrollX.load(), 0.0f);
    // The description already falls back to the first mission here, ahead of the frame that
    // corrects the stored index.
    EXPECT_EQ(screen.DescribeSelectedMission(), "A title, not yet complete");
    front.Frame();
    EXPECT_EQ(Selected(), 0);
}

TEST_F(MissionGrid, AnEmptyCampaignRefusesEverythingAndKeepsTheMusicSilent) {
    MissionScreen& screen = Open(0);
    EXPECT_EQ(screen.m_ScrollX.load(), 0.0f);
    EXPECT_EQ(screen.m_ScrollY.load(), 0.0f);
    EXPECT_EQ(screen.DescribeSelectedMission(), "");
    // The title music's voice starts at zero. The four presses below let 2000 ms pass, twice what
    // a mission without a song needs to bring the music up, so a volume still at 0 means nothing
    // raised it.
    game->m_Voices[2].m_Volume = 0.0f;
    for (sf::Keyboard::Key key : {sf::Keyboard::Right, sf::Keyboard::J, sf::Keyboard::Enter, sf::Keyboard::F2}) {
        front.clock.AdvanceMs(500);
        Press(key);
    }
    EXPECT_EQ(front.Current(), "MissionScreen");
    EXPECT_EQ(screen.m_StartRequestTime.load(), -1);
    // Four keys give two refusals, so two of them do nothing without a sound. The count is read
    // before the search below because a search without a match plays the same sound.
    EXPECT_EQ(Refusals(), 2);
    EXPECT_FALSE(screen.m_WebPageDialog.IsOpen());
    screen.m_SearchBox.SetText("A");
    EXPECT_FALSE(screen.SearchFromStart());
    EXPECT_EQ(game->m_Voices[2].m_Volume, 0.0f);
}

TEST_F(MissionGrid, AMissionLockedAtTheTierGivesWayToTheNearestOpenOne) {
    MissionNode& a = Add("A", 0, 0);
    MissionNode& gate = Add("Gate", 50, 50);
    (void)a;
    // The selected mission is Locked at (2, 0), index 3. Near is one unit away, A two and the gate
    // far off, so the selection goes to Near at index 2.
    Add("Near", 1, 0);
    Add("Locked", 2, 0, {&gate});
    Open(3);
    front.Frame();
    EXPECT_EQ(Selected(), 2);
}

// ---- The start ----

struct StartCase {
    const char* name;
    std::function<void(MissionGrid&, MissionNode&)> prepare;
    std::function<void(MissionGrid&)> act;
    bool started;
    bool prolog;
    bool epilog;
};

// The tier is standard throughout, yet an attempt recorded at tier 2 is enough to drop the prolog,
// and a medal at tier 3 drops the epilog too. Asking for the story brings both back whatever the
// history.
TEST_F(MissionGrid, StartPlaysTheStoryAsTheMissionsHistoryAsks) {
    const auto enter = [](MissionGrid& t) { t.Press(sf::Keyboard::Enter); };
    const StartCase cases[] = {
        {"never attempted", [](MissionGrid&, MissionNode&) {}, enter, true, true, true},
        {"attempted once", [](MissionGrid&, MissionNode& m) { m.m_Attempts[2] = 1; }, enter, true, false, true},
        {"a medal", [](MissionGrid&, MissionNode& m) { m.m_States[3] = 0; }, enter, true, false, false},
        {"with story", [](MissionGrid&, MissionNode& m) { m.m_States[1] = 2; },
         [](MissionGrid& t) { t.Press(sf::Keyboard::F5); }, true, true, true},
        {"with story by pad X", [](MissionGrid&, MissionNode& m) { m.m_Attempts[1] = 3; },
         [](MissionGrid& t) { t.Pad(4); }, true, true, true},
        {"a result where missions are not replayable",
         [](MissionGrid& t, MissionNode& m) {
             t.Default().m_ReplayableMissions = false;
             m.m_States[1] = -2;
         },
         enter, false, false, false},
        {"the entrance", [](MissionGrid&, MissionNode& m) { m.m_IsEntrance = true; }, enter, false, false, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearMissionMaps();
        Default().m_ReplayableMissions = true;
        MissionNode& m = Add("A", 0, 0);
        c.prepare(*this, m);
        // Both flags start false, so a true one read after the start was set by it and not left by
        // the row before.
        game->m_PlayProlog = game->m_PlayEpilog = false;
        Open(0);
        front.Frame();
        Refusals();
        c.act(*this);
        EXPECT_EQ(Refusals(), c.started ? 0 : 1);
        // Somewhat more than 1100 ms later, and no input acts meanwhile.
        front.clock.AdvanceMs(1100);
        // Escape is pressed at exactly 1100 ms. It must neither leave the grid nor cancel the
        // start, and the story screen must not be there yet; one more millisecond and a frame
        // bring it.
        if (c.started) Press(sf::Keyboard::Escape);
        EXPECT_EQ(front.Current(), "MissionScreen");
        front.clock.AdvanceMs(1);
        front.Frame();
        EXPECT_EQ(front.Current(), c.started ? "DialogScreen" : "MissionScreen");
        if (!c.started) continue;
        EXPECT_EQ(t_CurrentMission, &m);
        EXPECT_EQ(game->m_PlayProlog, c.prolog);
        EXPECT_EQ(game->m_PlayEpilog, c.epilog);
        // The story screen is left and the current mission forgotten before the next row clears
        // the mission maps, which would leave that pointer dangling.
        game->GoToScreen(nullptr);
        t_CurrentMission = nullptr;
    }
}

TEST_F(MissionGrid, TheStartTakesTheDialogListForTheGameModeAndTheTiersSongDifficulty) {
    struct DialogCase {
        const char* mission;
        int gameMode;
        nlohmann::json expected;
    };
    (*game->m_DialogData)["Default"] = nlohmann::json::parse(R"({"missions": [
        {"name": "A", "dialog": [{"text": "plain"}], "callAndResponseDialog": [{"text": "call"}]},
        {"name": "B", "dialog": [{"text": "plain"}], "callAndResponseDialog": "not a list"},
        7]})");
    // Game mode 1 takes the call-and-response list and mode 0 the plain one. B has a string where
    // that list should be, so mode 1 falls back to its plain dialog. None has no entry at all and
    // gets a null. The bare 7 among the missions has to be passed over without trouble.
    const DialogCase cases[] = {{"A", 1, nlohmann::json::parse(R"([{"text": "call"}])")},
                                {"A", 0, nlohmann::json::parse(R"([{"text": "plain"}])")},
                                {"B", 1, nlohmann::json::parse(R"([{"text": "plain"}])")},
                                {"None", 1, nullptr}};
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(std::string(c.mission) + " in game mode " + std::to_string(c.gameMode));
        testsupport::ClearMissionMaps();
        MissionNode& m = Add(c.mission, 0, 0);
        // Tier 2 gets 3 while Add gave the standard tier 1. The rig level of 3 checked below thus
        // shows that the song difficulty was read at the tier chosen by the player, although the
        // mission then drops to standard.
        m.m_SongDifficulty[2] = 3;
        m.m_StandardDifficultyOnly = true;
        Default().m_MissionDifficulty = 2;
        game->m_GameMode = c.gameMode;
        // Old lines and a line counter of 5 are left in place to show that the start replaces
        // both, even where the mission has no dialog.
        game->m_DialogLines = std::make_unique<nlohmann::json>("stale");
        game->m_NextDialogLine = 5;
        Open(0);
        front.Frame();
        Press(sf::Keyboard::Enter);
        front.clock.AdvanceMs(1101);
        front.Frame();
        ASSERT_EQ(front.Current(), "DialogScreen");
        if (c.expected.is_null()) {
            // An empty list, not none: the song loading and the race end read it as given.
            ASSERT_NE(game->m_DialogLines, nullptr);
            EXPECT_TRUE(game->m_DialogLines->is_null());
        } else {
            EXPECT_NE(game->m_DialogLines, nullptr);
            if (game->m_DialogLines) EXPECT_EQ(*game->m_DialogLines, c.expected);
        }
        EXPECT_EQ(game->m_NextDialogLine, 0);
        EXPECT_EQ(game->m_PlayerCars[0].m_RigLevel, 3);
        // A standard-only mission races at standard.
        EXPECT_EQ(Default().m_MissionDifficulty, 1);
        game->GoToScreen(nullptr);
        t_CurrentMission = nullptr;
    }
    game->m_GameMode = 0;
}

TEST_F(MissionGrid, WhileTheHintIsUpStartOnlySaysWhereToGo) {
    Add("Mission1", 0, 0).m_States[1] = 0;
    Add("B", 2, 0);
    MissionScreen& screen = Open(0);
    front.Frame();
    game->m_ShowNextMissionHint.store(true);
    Press(sf::Keyboard::Enter);
    EXPECT_EQ(LastSpoken(), "Press right to select the next mission.");
    // -1 means that no start is waiting. Enter was used up by the spoken hint.
    EXPECT_EQ(screen.m_StartRequestTime.load(), -1);
    // Nor can the mouse pick Mission1 meanwhile.
    front.ui.mouse.available = true;
    front.ui.mouse.x = 640;
    front.ui.mouse.y = 288;
    game->m_MouseActive = true;
    game->m_WindowHasFocus = true;
    EXPECT_EQ(screen.MissionUnderMouse(), -1);
    game->m_ShowNextMissionHint.store(false);
    // With the mouse unmoved, the same point now finds the mission, so the -1 before came from the
    // hint and not from a wrong position.
    EXPECT_EQ(screen.MissionUnderMouse(), 0);
}

TEST_F(MissionGrid, ClicksSelectThenStartAndWaitForTheAnnouncements) {
    Add("A", 0, 0);
    Add("B", 2, 0);
    MissionScreen& screen = Open(0);
    front.Frame();
    front.ui.mouse.available = true;
    game->m_MouseActive = true;
    game->m_WindowHasFocus = true;
    // B lies 1.5 x 90 px right of the focus at (640, 288).
    front.ui.mouse.x = 640 + 270;
    front.ui.mouse.y = 288;
    {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        // A key no announcement text exists for still holds the input back: the click on B leaves
        // the selection at 0 until the list is empty.
        game->m_PendingUnlocks = {"unknown"};
    }
    front.Frame({UiFixture::Mouse(true)});
    EXPECT_EQ(Selected(), 0);
    game->m_PendingUnlocks.clear();
    front.Frame({UiFixture::Mouse(true)});
    EXPECT_EQ(Selected(), 1);
    // The scroll is moved by hand to B's x, which puts B under the focus point. The click there
    // lands on the mission already selected, and that is what asks for a start; the click before
    // merely selected it.
    screen.m_ScrollX.store(2.0f);
    front.ui.mouse.x = 640;
    front.Frame({UiFixture::Mouse(true)});
    EXPECT_NE(screen.m_StartRequestTime.load(), -1);
}

TEST_F(MissionGrid, UpgradesOpenOnlyWithTheShopAndEmptyALoneShopAnnouncement) {
    testsupport::LogCapture log;
    Add("A", 0, 0);
    Open(0);
    front.Frame();
    // The highlight flag serves as the witness here: it is cleared when the upgrades open and
    // stays set when the call is turned away.
    game->m_HighlightUpgrades.store(true);
    Screen().OnUpgrades();
    EXPECT_TRUE(game->m_HighlightUpgrades.load()) << "no shop: nothing opens";
    game->m_UnlockedShop = true;
    {
        std::lock_guard<std::mutex> lock(game->m_ShopMutex);
        game->m_PendingUnlocks = {"shop"};
    }
    Screen().OnUpgrades();
    EXPECT_FALSE(game->m_HighlightUpgrades.load());
    EXPECT_TRUE(game->m_PendingUnlocks.empty());
    // A shop announcement alone is dropped when the upgrades open. With another one waiting beside
    // it the list is left as it is, so both keys are still there.
    game->m_PendingUnlocks = {"shop", "boost"};
    Screen().OnUpgrades();
    EXPECT_EQ(game->m_PendingUnlocks.size(), 2u);
    game->m_PendingUnlocks.clear();
    // The pad's Y asks the game-wide flag alone.
    game->m_HighlightUpgrades.store(true);
    game->m_UnlockedShop = false;
    Pad(5);
    EXPECT_TRUE(game->m_HighlightUpgrades.load());
    game->m_UnlockedShop = true;
    // The same button with the shop unlocked clears the flag, so the press before was turned away
    // for want of the shop.
    Pad(5);
    EXPECT_FALSE(game->m_HighlightUpgrades.load());
}

// ---- Announcements ----

TEST_F(MissionGrid, EachUnlockKeyHasItsSpokenText) {
    // The item has to be among the campaign's items for its title to be found. Without one, as for
    // the item Nothing, the sentence is spoken with an empty title, which leaves two spaces in a
    // row.
    auto item = std::make_unique<LoadoutItem>();
    item->m_Name = "PulseCapacitor";
    item->m_Title = "Pulse Capacitor";
    Default().m_Items.push_back(std::move(item));
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"boost",
         "SPEED BOOST unlocked. The SPEED BOOST ability allows you to accelerate and skip over notes, at the cost of "
         "boost power.  Hold [BOOST] to boost. SPEED BOOST works well on straight sections of track.  press any button "
         "to continue."},
        {"shop", "Rig upgrades unlocked.  PRESS [SHOP] NOW TO OPEN UPGRADES."},
        {"track:Thalvex", "new track unlocked. It is available in arcade mode. press any button to continue."},
        {"item:PulseCapacitor",
         "new item unlocked. Pulse Capacitor It is available in rig upgrades. press any button to continue."},
        {"item:Nothing", "new item unlocked.  It is available in rig upgrades. press any button to continue."},
        {"rigskin:Brivo",
         "new rig skin unlocked. " + g_RigDisplayNames.at(GetRigIndexByName("Brivo", 5)) + ". " +
             " Select it in rig upgrades. press any button to continue."},
        {"rigskin:ruzezi", std::nullopt},
        {"freeplay", std::nullopt},
        {"class4", "Ruzezi's rig has been upgraded to class 4. press any button to continue."},
        {"badge:BrivosRaceway", std::nullopt},
    };
    // An empty optional means the key has nothing to say, which is different from an empty text.
    // The placeholders such as [BOOST] are still in the text at this point.
    for (const auto& [key, text] : cases) EXPECT_EQ(UnlockNarrationFor(key), text) << key;
}

TEST_F(MissionGrid, AnnouncementsWaitTheirTimeThenGoOneByOne) {
    Add("A", 0, 0);
    // The first key has a spoken text and the second none, so the test covers both kinds as they
    // follow each other.
    game->m_PendingUnlocks = {"boost", "zz-unknown"};
    MissionScreen& screen = Open(0);
    EXPECT_EQ(Played(unlockSound), 1);
    // (The recording voice hears the placeholders expanded.)
    EXPECT_EQ(LastSpoken().rfind("Mission selection.  SPEED BOOST unlocked. ", 0), 0u) << LastSpoken();
    // The number of spoken lines is kept so that the unknown key can be shown to add none when its
    // turn comes.
    const size_t spokenAtSetUp = front.ui.Spoken().size();
    const int32_t revealAtSetUp = screen.m_RevealStart.load();
    // Within 2500 ms a key does nothing, and input waits.
    front.clock.AdvanceMs(2500);
    // The wait is counted as more than 2500 ms, so a key at exactly 2500 is ignored. One
    // millisecond later a pad button dismisses the announcement.
    Press(sf::Keyboard::Right);
    EXPECT_EQ(game->m_PendingUnlocks.size(), 2u);
    front.clock.AdvanceMs(1);
    Pad(0);
    ASSERT_EQ(game->m_PendingUnlocks.size(), 1u);
    // An unknown key is not spoken, and is dismissable after 2500 ms too.
    EXPECT_EQ(front.ui.Spoken().size(), spokenAtSetUp);
    // The wait starts again for each announcement, so the second needs its own 2501 ms from the
    // dismissal of the first.
    front.clock.AdvanceMs(2501);
    Press(sf::Keyboard::Escape);
    EXPECT_TRUE(game->m_PendingUnlocks.empty());
    EXPECT_EQ(front.Current(), "MissionScreen") << "the dismissing key does nothing more";
    // The reveal of the grid is started afresh once the last announcement has gone, and the
    // description of the grid is spoken then too, not while something is still waiting.
    EXPECT_NE(screen.m_RevealStart.load(), revealAtSetUp);
    EXPECT_EQ(LastSpoken(),
              "Mission selection, a grid of missions, standard difficulty, selected A title, not yet complete. press f1 "
              "for more.");
}

TEST_F(MissionGrid, TheShopAnnouncementGoesOnlyWithSpaceOrY) {
    testsupport::LogCapture log;
    Add("A", 0, 0);
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "pad" : "keyboard");
        game->m_PendingUnlocks = {"shop"};
        Open(0);
        front.clock.AdvanceMs(2501);
        // The wait is already over, so it is the kind of key that keeps the announcement up:
        // neither Enter nor this pad button dismisses the shop's.
        Press(sf::Keyboard::Enter);
        Pad(2);
        EXPECT_EQ(game->m_PendingUnlocks.size(), 1u);
        if (pad)
            Pad(5);
        else
            Press(sf::Keyboard::Space);
        EXPECT_TRUE(game->m_PendingUnlocks.empty());
        // The request to open the upgrades has been taken up by the same press and is not left to
        // open them a second time.
        EXPECT_FALSE(Screen().m_OpenUpgradesRequested);
    }
    // The loadout panel was asked to open, once per dismissal.
    const std::string text = log.Text();
    size_t asked = 0;
    // The panel may log either of two lines, so both are counted, each search going on one
    // character past the last find. Two passes with one opening each make 2.
    for (const char* line : {"LOADOUT: open", "LoadoutUI::Open()"})
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++asked;
    EXPECT_EQ(asked, 2u) << text;
}

TEST_F(MissionGrid, AnnouncementBodiesShowTheBoundControl) {
    Add("A", 0, 0);
    MissionScreen& screen = Open(0);
    // The placeholder is replaced by the control bound to it, while the square brackets around the
    // control stay in the text.
    const std::string body = screen.m_AnnouncementBodies[0].GetString();
    EXPECT_EQ(body.find("[[BOOST]]"), std::string::npos) << body;
    EXPECT_NE(body.find("Hold ["), std::string::npos) << body;
    EXPECT_EQ(screen.m_AnnouncementTitles[0].GetString(), "SPEED BOOST UNLOCKED");
}

// ---- Preview, music and search ----

TEST_F(MissionGrid, ThePreviewFadesOutAndTheTitleMusicFadesIn) {
    SongData song;
    song.m_Key = "Alpha";
    song.m_PreviewVolume = 0.5f;
    Add("A", 0, 0).m_Song = &song;
    MissionScreen& screen = Open(0);
    // The preview is not asked for at once: the clock is moved 101 ms on before the frame that is
    // expected to request it.
    front.clock.AdvanceMs(101);
    front.Frame();
    EXPECT_EQ(screen.m_PreviewPlayer.m_WantedPath, "Songs\\Alpha\\preview.wav");
    EXPECT_EQ(screen.m_PreviewPlayer.m_Slot, 1);
    EXPECT_FLOAT_EQ(screen.m_PreviewPlayer.m_Volume, 0.55f);
    Instrument playing("preview", "preview.wav", nullptr, true);
    // A made-up instrument stands in for a loaded preview, so the player counts as playing without
    // a file or a loader. It lives on this test's stack, so the pointer is cleared again at the
    // end, before the screen is destroyed.
    screen.m_PreviewPlayer.m_Current = &playing;
    const int32_t started = screen.m_PreviewStartTime.load();
    struct VolumeCase {
        int32_t at;
        float voice1;
        float voice2;
    };
    // The preview holds 0.55 until 25000 ms and falls in a straight line to 0 at 30000, so at
    // 27500 it is at half, 0.275. The title music is at 0.119 at 30000, a fifth of its full 0.595,
    // which fits a rise from 28000 to 38000 ms.
    const VolumeCase volumes[] = {{0, 0.55f, 0.0f},      {25000, 0.55f, 0.0f},  {27500, 0.275f, 0.0f},
                                  {30000, 0.0f, 0.119f}, {38000, 0.0f, 0.595f}, {60000, 0.0f, 0.595f}};
    for (const VolumeCase& c : volumes) {
        // The step is worked out from the preview's start, so rounding or earlier steps do not add
        // up. The times must stay in rising order: a negative difference would turn into a huge
        // unsigned step.
        front.clock.AdvanceMs(static_cast<uint64_t>(started + c.at - game->GetClockMilliseconds()));
        front.Frame();
        EXPECT_NEAR(game->m_Voices[1].m_Volume, c.voice1, 1e-5f) << c.at;
        EXPECT_NEAR(game->m_Voices[2].m_Volume, c.voice2, 1e-5f) << c.at;
    }
    screen.m_PreviewPlayer.m_Current = nullptr;
}

TEST_F(MissionGrid, WithoutASongOrItsPreviewTheTitleMusicComesUpWithinASecond) {
    SongData song;
    song.m_Key = "NoPreviewHere";
    Add("A", 0, 0);
    Add("B", 2, 0).m_Song = &song;
    // Index 0 is a mission without a song and index 1 one whose preview file does not exist. Both
    // must end with the title music at full volume.
    for (int selected : {0, 1}) {
        SCOPED_TRACE(selected);
        MissionScreen& screen = Open(selected);
        front.clock.AdvanceMs(101);
        front.Frame();
        // The missing file's loader ends in a failure: never playing.
        testsupport::WaitFor([&] {
            // Update is called on every try so that the player takes in the outcome of the
            // loading. For the mission without a song there is nothing to wait for.
            screen.m_PreviewPlayer.Update();
            return selected == 0 || screen.m_PreviewPlayer.LoadFailed();
        });
        front.clock.AdvanceMs(1000);
        front.Frame();
        EXPECT_FALSE(screen.m_PreviewPlayer.IsPlaying());
        EXPECT_NEAR(game->m_Voices[2].m_Volume, 0.595f, 1e-5f);
    }
    // Without a song: no artist link and empty info texts.
    Open(0);
    EXPECT_FALSE(Screen().m_ArtistLinkButton.m_Active);
    EXPECT_EQ(g_MissionScreenTexts.m_TrackName.GetString(), "");
    EXPECT_EQ(g_MissionScreenTexts.m_Artist.GetString(), "");
}

// The accessibility screen plays the title music loud over its backdrop; back on
// the grid the music starts afresh at the grid's volume, not left as it was.
TEST_F(MissionGrid, BackFromTheAccessibilityOptionsTheTitleMusicStartsAgain) {
    Add("A", 0, 0);
    MissionScreen& screen = Open(0);
    screen.m_GameSettingsMenu.Open();
    front.Frame();
    // The menu entry's command is run directly, without going through the menu by keys; the next
    // frame is the one that brings up the other screen.
    screen.m_GameSettingsMenu.m_AccessibilityCommand.m_Command();
    front.Frame();
    ASSERT_EQ(front.Current(), "AccessibilityScreen");
    // The request number is compared before and after, since the path alone would look the same if
    // the old music had simply played on.
    const uint64_t before = game->m_TitleMusicPlayer.m_Request;
    Press(sf::Keyboard::Escape);
    ASSERT_EQ(front.Current(), "MissionScreen");
    EXPECT_GT(game->m_TitleMusicPlayer.m_Request, before) << "the grid asked for the title music anew";
    EXPECT_EQ(game->m_TitleMusicPlayer.m_WantedPath, "Sounds\\TitleTrack.wav");
    front.clock.AdvanceMs(1001);
    front.Frame();
    EXPECT_NEAR(game->m_Voices[2].m_Volume, 0.595f, 1e-5f);
}

TEST_F(MissionGrid, ARandomTrackMissionShowsRandomAndAShareOfTheHighestRating) {
    // The rating shown is a share of this highest one that grows with the tier: of 40, a fifth is
    // 8 at standard, half is 20 at challenge and four fifths are 32 at ultra.
    game->m_HighestSongRating.store(40.0f);
    Add("A", 0, 0).m_RandomTrack = true;
    const std::pair<int, int> cases[] = {{1, 8}, {2, 20}, {3, 32}};
    for (const auto& [tier, rating] : cases) {
        Default().m_MissionDifficulty = tier;
        Open(0);
        EXPECT_EQ(g_MissionScreenTexts.m_TrackName.GetString(), "RANDOM");
        EXPECT_EQ(g_MissionScreenTexts.m_RatingValue.load(), rating) << tier;
    }
}

TEST_F(MissionGrid, SearchFindsAvailableMissionsAndEnterAlsoLockedOnes) {
    // The gate is added first, which makes the indices Gate 0, Alpha Run 1, Beta Locked 2 and Beta
    // Open 3. The search text is in capitals, so the match must not depend on case.
    MissionNode& gate = Add("Gate", 50, 50);
    Add("Alpha Run", 0, 0);
    Add("Beta Locked", 1, 0, {&gate});
    Add("Beta Open", 3, 0);
    MissionScreen& screen = Open(1);
    front.Frame();
    Refusals();
    screen.m_SearchBox.SetText("BETA");
    EXPECT_TRUE(screen.SearchFromStart());
    EXPECT_EQ(Selected(), 3) << "the locked match is passed over";
    screen.m_SearchBox.SetText("NOWHERE");
    EXPECT_FALSE(screen.SearchFromStart());
    EXPECT_EQ(Refusals(), 1);
    screen.m_SearchBox.SetText("BETA");
    // The selection is still 3 after the failed search. The next match wraps round the end of the
    // list and stops at 2, the locked mission that the search from the start passed over.
    EXPECT_TRUE(screen.SearchNext());
    EXPECT_EQ(Selected(), 2) << "Enter takes the next match, locked or not";
    // The next update moves on to the nearest open mission.
    front.Frame();
    // From Beta Locked at (1, 0) Alpha Run is one unit away and Beta Open two, so the selection
    // goes to index 1.
    EXPECT_EQ(Selected(), 1);
}

// ---- Completed objectives ----

TEST_F(MissionGrid, CompletedObjectivesCountMedalsAndAchievedBonusObjectives) {
    struct CountCase {
        const char* name;
        std::function<void(MissionNode&)> prepare;
        std::array<int32_t, 4> counts;
    };
    // The objective is marked as achieved right away and tied to the given tier. Tier 4 lies
    // outside the four counters and must add to none of them.
    auto bonus = [](MissionNode& m, int tier) {
        auto objective = std::make_shared<campaigntest::BonusObjective>(-1, tier, 0);
        objective->m_Completed = true;
        m.m_OptionalRequirements.push_back(objective);
    };
    // A state of 2 is gold and 0 the lowest medal. With a bounty for each medal gold counts 2 + 1
    // = 3 objectives, and without it just 1. On a standard-only mission the lowest medal at tier 1
    // gives 1, and the gold stored at tier 3 is ignored.
    const CountCase cases[] = {
        {"gold with a bounty for each medal", [](MissionNode& m) { m.m_States[1] = 2; }, {0, 3, 0, 0}},
        {"gold without", [](MissionNode& m) {
             m.m_States[2] = 2;
             m.m_BountyForEachMedal = false;
         }, {0, 0, 1, 0}},
        {"standard-only counts at standard only", [](MissionNode& m) {
             m.m_StandardDifficultyOnly = true;
             m.m_States[1] = 0;
             m.m_States[3] = 2;
         }, {0, 1, 0, 0}},
        {"casual never", [](MissionNode& m) { m.m_States[0] = 2; }, {0, 0, 0, 0}},
        {"random-track never", [](MissionNode& m) {
             m.m_RandomTrack = true;
             m.m_States[1] = 2;
         }, {0, 0, 0, 0}},
        {"an achieved bonus objective", [bonus](MissionNode& m) { bonus(m, 2); }, {0, 0, 1, 0}},
        {"a bonus objective of no tier", [bonus](MissionNode& m) { bonus(m, 4); }, {0, 0, 0, 0}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ClearMissionMaps();
        MissionNode& m = Add("A", 0, 0);
        c.prepare(m);
        CountCompletedObjectives();
        const std::array<int32_t, 4> counts = {Default().m_CompletedObjectiveCounts[0],
                                               Default().m_CompletedObjectiveCounts[1],
                                               Default().m_CompletedObjectiveCounts[2],
                                               Default().m_CompletedObjectiveCounts[3]};
        EXPECT_EQ(counts, c.counts);
        // The mission's own total adds up the three tiers above casual. A random-track mission is
        // left out of this comparison.
        if (!m.m_RandomTrack) EXPECT_EQ(m.m_CompletedObjectiveCount, counts[1] + counts[2] + counts[3]);
    }
}

TEST_F(MissionGrid, AnArtistAddressThatIsNotTheWebIsRefusedButStillCopied) {
    SongData song;
    song.m_Key = "Alpha";
    song.m_Artist = "Someone";
    // An address with another scheme than the web's: opening it must launch nothing, but copying
    // still hands over the text unchanged.
    song.m_Url = "ftp://example.org/someone";
    Add("A", 0, 0).m_Song = &song;
    MissionScreen& screen = Open(0);
    EXPECT_TRUE(screen.m_ArtistLinkButton.m_Active);
    front.Frame();
    Press(sf::Keyboard::F2);
    ASSERT_TRUE(screen.m_WebPageDialog.IsOpen());
    OpenWebPage::OpenInBrowser(&screen.m_WebPageDialog);
    EXPECT_TRUE(front.launcher.launched.empty());
    // The dialog is opened a second time because the attempt to open the address is an answer to
    // it, and copying is tried on a fresh one.
    Press(sf::Keyboard::F2);
    ASSERT_TRUE(screen.m_WebPageDialog.IsOpen());
    OpenWebPage::CopyUrl(&screen.m_WebPageDialog);
    EXPECT_EQ(front.clipboard.text, "ftp://example.org/someone");
    // While a start is on its way the link does nothing.
    screen.m_WebPageDialog.m_Open = false;
    // Closing the dialog by hand takes both steps: with the modal focus still on it, the Enter
    // below might not reach the grid and no start would be under way.
    SetModalFocus(&screen.m_WebPageDialog, false);
    Press(sf::Keyboard::Enter);
    screen.OpenArtistWebsite();
    EXPECT_FALSE(screen.m_WebPageDialog.IsOpen());
}

// ---- Helpers other screens call ----

TEST_F(MissionGrid, TheTrackLockHintNamesTheMissionUnlockingTheSong) {
    // This key merely begins with the name looked for and comes first in the list, so a comparison
    // by prefix would give A. The right one is also the second unlock of its mission, so the whole
    // list has to be read.
    Add("A", 0, 0).m_Unlocks = {"track:ThalvexX"};
    Add("B", 2, 0).m_Unlocks = {"boost", "track:Thalvex"};
    EXPECT_EQ(FindMissionUnlockingTrack("Thalvex"), g_CampaignMissionsByName["Default"]["B"]);
    EXPECT_EQ(FindMissionUnlockingTrack("Nowhere"), nullptr);
}

}  // namespace

// The mission screen's drawing looks up the current campaign's selection on the
// render thread while the main thread adds other campaigns' rows (a progress
// save makes one for each campaign) and resets them all.
TEST(SelectedMissionIndices, TheRenderThreadLooksUpWhileTheMainThreadAddsCampaigns) {
    g_SelectedMissionIndices.clear();
    // The row for Default is made before the thread starts, with a value that is easy to tell from
    // the 0 a reset leaves.
    RelaxedStore(GetSelectedMissionIndices("Default")[1], int32_t{7});
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::thread render([&] {
        while (!done.load()) {
            const int32_t index = RelaxedLoad(GetSelectedMissionIndices("Default")[1]);
            // 7 is right before the first reset and 0 after it. Another number would mean that the
            // lookup read a different campaign's row or a broken one.
            if (index != 7 && index != 0) wrong.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    while (reads.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 400; ++i) {
        RelaxedStore(GetSelectedMissionIndices("Campaign " + std::to_string(i))[0], int32_t{i});
        // Resets happen after i = 99, 199, 299 and 399, mixed in with the adding of rows, and the
        // last one comes after the last store.
        if (i % 100 == 99) ResetSelectedMissionIndices();
    }
    done.store(true);
    // The reader is joined before the table is checked and cleared, since from here on the main
    // thread reads it directly.
    render.join();
    EXPECT_EQ(wrong.load(), 0);
    // A reset sets the values to 0 but keeps the rows: 400 added campaigns and Default make 401.
    // Campaign 399 had stored 399 just before the last reset, so it must read 0.
    EXPECT_EQ(g_SelectedMissionIndices.size(), 401u);
    EXPECT_EQ(GetSelectedMissionIndices("Campaign 399")[0], 0);
    g_SelectedMissionIndices.clear();
}
