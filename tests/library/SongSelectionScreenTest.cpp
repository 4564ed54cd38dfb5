// The arcade list screen on the main thread: set-up and the selection it opens
// on, moves, difficulty and sort changes, the search, and the faults of an
// empty or shrunken list.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/Announcer.h"
#include "audio/Instrument.h"
#include "audio/Mixer.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "campaign/Campaign.h"
#include "graphics/BackgroundImages.h"
#include "library/SongSelectionAssets.h"
#include "library/SongSelectionScreen.h"
#include "library/TrackListSupport.h"
#include "song/SongNote.h"
#include "ui/RecordingNarrator.h"

namespace {

// A menu announcer pack that only notes the events it is asked for.
class RecordingAnnouncer : public Announcer {
public:
    RecordingAnnouncer() : Announcer("Recording") {}
    // Unforced requests are dropped, so a test that compares events sees forced ones alone.
    void Play(const std::string& eventName, float, bool forced) override {
        if (forced) events.push_back(eventName);
    }
    std::vector<std::string> events;
};

// Empties the queue without waiting, so a second call returns just what was queued since the
// first. The queue is global and outlives a test, which is why the fixture drains it at both ends.
std::vector<SongNote> TakeNotes() {
    std::vector<SongNote> notes;
    SongNote note;
    while (g_NoteQueue.try_dequeue(note)) notes.push_back(note);
    return notes;
}

// Works like TakeNotes, for the commands waiting at the sound effect player.
std::vector<SoundEffectPlayer::SfxCommand> TakeEffects() {
    std::vector<SoundEffectPlayer::SfxCommand> commands;
    SoundEffectPlayer::SfxCommand command;
    while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command)) commands.push_back(command);
    return commands;
}

// Runs the screen with recorders in place of its outputs: m_Narrator keeps what is spoken,
// m_Announcer the forced events, and the two global queues hold notes and effects until a helper
// takes them. Tests call Open, act on the screen, then read Spoken, Played or RefusalPlayed.
// Entries have to be added and m_Game adjusted before Open, since set-up builds the rows from
// them.
class ArcadeScreenTest : public TrackListTest {
protected:
    void SetUp() override {
        TrackListTest::SetUp();
        m_Game->m_Narration = 1;
        auto announcer = std::make_unique<RecordingAnnouncer>();
        // Taken before the move below hands ownership to g_Announcers; valid until TearDown erases
        // the entry.
        m_Announcer = announcer.get();
        g_Announcers["Recording"] = std::move(announcer);
        m_Game->m_MenuAnnouncer = "Recording";
        m_Game->m_MenuAnnouncerSet = true;
        // Interface sounds to recognise in the mixer's queue.
        for (auto* slot : {&m_Game->m_MenuSelectionInstrument, &m_Game->m_SongSelectChangeInstrument,
                           &m_Game->m_CursorMoveInstrument}) {
            // A separate object per slot, because Played tells sounds apart by address. The vector
            // may grow and move its unique_ptrs, but the instruments stay where they are, so the
            // raw pointers in the slots hold.
            m_Game->m_InterfaceInstruments.push_back(std::make_unique<Instrument>("ui", "ui.wav", nullptr, true));
            *slot = m_Game->m_InterfaceInstruments.back().get();
        }
        m_Game->m_HyperEndSound = std::make_unique<SoundEffect>();
        m_Game->m_HyperEndSound->m_Name = "Sounds\\hyperend.wav";
        m_Game->m_LastSelectedPlayable = nullptr;
        // Medium (2) is the highest unlocked and also the chosen difficulty, so hard and expert
        // start out locked unless a test changes this.
        m_Game->m_HighestUnlockedDifficulty = 2;
        m_Game->m_PlayerCars[0].m_RigLevel = 2;
        TakeNotes();
        TakeEffects();
    }
    void TearDown() override {
        // The screen goes first, while the announcer and the game state it was built on still
        // exist.
        m_Screen.reset();
        g_Announcers.erase("Recording");
        TakeNotes();
        TakeEffects();
        TrackListTest::TearDown();
    }

    // Builds and sets up a new screen, then throws away what set-up spoke, announced and queued,
    // so later checks see just the test's own actions. The new screen is constructed while the
    // previous one still exists; the assignment then destroys the old one, before SetUp runs. A
    // reference from an earlier call dangles after that, so tests that open twice go on through
    // m_Screen.
    SongSelectionScreen& Open(bool afterRace = false) {
        m_Screen = std::make_unique<SongSelectionScreen>(afterRace);
        m_Screen->SetUp();
        m_Narrator.requests.clear();
        m_Announcer->events.clear();
        TakeNotes();
        TakeEffects();
        return *m_Screen;
    }
    // Joins the requests without a separator. The expected texts carry their own ". " endings, so
    // it does not matter whether a line was spoken in one request or several.
    std::string Spoken() const {
        std::string all;
        for (const auto& request : m_Narrator.requests) all += request.text;
        return all;
    }
    // Null when no row is selected, as with an empty list.
    const PlayableBase* SelectedEntry() const {
        SongMenuItem* row = SelectedSongMenuItem();
        return row ? row->m_Playable : nullptr;
    }
    // Drains the whole queue, even past a match, so one action can be asked about one instrument:
    // a second call finds nothing left.
    bool Played(Instrument* instrument) {
        bool found = false;
        for (const SongNote& note : TakeNotes()) found = found || note.m_Instrument == instrument;
        return found;
    }
    // Matches the refusal sound by address, at half volume and with source -1. It drains the queue
    // too, so it answers for the time since the last call and cannot tell which of two earlier
    // actions was refused.
    bool RefusalPlayed() {
        bool found = false;
        for (const auto& c : TakeEffects())
            found = found || (c.m_Kind == SoundEffectPlayer::Command_Play && c.m_Effect == m_Game->m_HyperEndSound.get() &&
                              c.m_Volume == 0.5f && c.m_Source == -1);
        return found;
    }

    RecordingNarrator m_Narrator;
    // Not owned; g_Announcers holds the object.
    RecordingAnnouncer* m_Announcer = nullptr;
    std::unique_ptr<SongSelectionScreen> m_Screen;
};

}  // namespace

TEST_F(ArcadeScreenTest, SetUpOpensOnTheEntryLastRacedAtItsDifficulty) {
    // The name sorts before "Alpha", so opening on Alpha shows that the course was passed over and
    // not just sorted later.
    AddCourse("AAA course", {AddSong("Alpha")});
    // Five ratings, from beginner to expert. A 0 means no row at that difficulty in the Difficulty
    // order, so Split has rows at 1 and 3 there.
    SongData* split = AddSong({"Split", "", {0, 12, 0, 30, 0}});
    AddSong("Zulu");
    // Hard must be unlocked, or set-up would lower the 3 in the cases to 2.
    m_Game->m_HighestUnlockedDifficulty = 3;
    struct Case {
        int sort;
        int difficulty;
        const PlayableBase* last;
        // The difficulty of the selected row, which can differ from the player's: asked for 2,
        // Split in the Difficulty order answers with its row at 1.
        int wantDifficulty;
        std::string wantName;
    };
    const Case cases[] = {
        // After a race: the raced entry at the raced difficulty.
        {SortMethod_Difficulty, 3, split, 3, "Split"},
        {SortMethod_Difficulty, 1, split, 1, "Split"},
        // No row at that difficulty: the entry's row.
        {SortMethod_Difficulty, 2, split, 1, "Split"},
        {SortMethod_Alphabetical, 3, split, 3, "Split"},
        // Nothing to return to and no earlier selection: the first song row, not the course.
        {SortMethod_Alphabetical, 2, nullptr, 2, "Alpha"},
        {SortMethod_Collection, 2, nullptr, 2, "Alpha"},
    };
    for (const Case& c : cases) {
        m_Game->m_SortMethod = c.sort;
        m_Game->m_PlayerCars[0].m_RigLevel = c.difficulty;
        m_Game->m_LastSelectedPlayable = const_cast<PlayableBase*>(c.last);
        // Clears the selection left by the previous case, which would otherwise serve as an
        // earlier selection to return to.
        g_SelectedItemIndex = -1;
        Open(true);
        SongMenuItem* row = SelectedSongMenuItem();
        // Asserted, because the checks below read through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetName(), c.wantName) << c.sort << "/" << c.difficulty;
        EXPECT_EQ(row->m_Difficulty, c.wantDifficulty) << c.sort << "/" << c.difficulty;
        EXPECT_EQ(BackgroundImages::Instance().RequestedPlayable(), row->m_Playable);
        EXPECT_TRUE(m_Screen->m_ReturnedFromResults);
    }
}

TEST_F(ArcadeScreenTest, SetUpLowersALockedDifficultyUnlessTheTrackIsUserMade) {
    SongData* song = AddSong("Song");
    SongData* mine = AddSong({"Mine", "", {1, 2, 3, 4, 5}, true});
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    // The casts give both pointers one type, which the braced list needs.
    for (const PlayableBase* last : {static_cast<PlayableBase*>(song), static_cast<PlayableBase*>(mine)}) {
        m_Game->m_LastSelectedPlayable = const_cast<PlayableBase*>(last);
        // Expert is above the unlocked 2. Song falls to 2, while the user-made Mine keeps 4.
        m_Game->m_PlayerCars[0].m_RigLevel = 4;
        Open();
        EXPECT_EQ(PlayerDifficulty(0), last == mine ? 4 : 2) << last->GetName();
        // The menu has to follow the lowered value, or it would point at a difficulty the player
        // no longer has.
        EXPECT_EQ(m_Screen->m_DifficultyMenu.m_SelectedIndex.load(), PlayerDifficulty(0));
        // The difficulty rows: labels with the ratings, locked ones disabled.
        ASSERT_EQ(m_Screen->m_DifficultyMenuItems.size(), 5u);
        EXPECT_EQ(m_Screen->m_DifficultyMenuItems[0]->m_Text, "BEGINNER 1");
        EXPECT_EQ(m_Screen->m_DifficultyMenuItems[3]->m_Text, "HARD 4");
        EXPECT_EQ(m_Screen->m_DifficultyMenuItems[3]->m_Disabled, last != mine);
        // The limit is inclusive: medium equals the highest unlocked difficulty and stays enabled
        // for both tracks.
        EXPECT_FALSE(m_Screen->m_DifficultyMenuItems[2]->m_Disabled);
    }
}

TEST_F(ArcadeScreenTest, SetUpPreparesTheGameForAnArcadeRace) {
    AddSong("Song");
    // Neither this locked song nor the hidden one below is counted: three songs go in and the
    // total reads 1.
    AddSong({"Locked", "", {1, 2, 3, 4, 5}, false, false, "", 120.0f, true});
    AddSong({"Hidden", "", {1, 2, 3, 4, 5}, false, true});
    auto other = std::make_unique<Campaign>();
    other->m_Name = "Story";
    m_Game->m_Campaigns.push_back(std::move(other));
    // Makes another campaign current, so that "Default" afterwards must come from set-up.
    m_Game->SetCurrentCampaign(m_Game->m_Campaigns.back().get());
    m_Game->m_SavedRaceType = 2;
    // Differs from the saved race type of 2, so the 2 checked below shows that the saved type was
    // applied.
    m_Game->m_RaceMode = 1;
    // Switching to "Default" fills both rigs from its saved allocations; the
    // second player then takes the first player's.
    m_Game->FindCampaignByName("Default")->m_StatAllocations[1] = 3;
    m_Game->m_PlayerCars[0].m_EquippedItemLevels[2] = 2;
    // Has to be overwritten: 3 goes from the saved allocations to player 1 and from there to
    // player 2. If the copy ran before the switch, player 2 would miss the 3.
    m_Game->m_PlayerCars[1].m_StatPoints[1] = 7;
    const int32_t clearsBefore = BackgroundImages::Instance().ClearCount();
    // Built without Open, which would discard the announcer event checked below.
    auto screen = std::make_unique<SongSelectionScreen>(false);
    // Checked before SetUp, since the constructor is what clears the backgrounds.
    EXPECT_EQ(BackgroundImages::Instance().ClearCount(), clearsBefore + 1);
    screen->SetUp();
    ASSERT_NE(m_Game->m_CurrentCampaign, nullptr);
    EXPECT_EQ(m_Game->m_CurrentCampaign->m_Name, "Default");
    EXPECT_EQ(*m_Game->CurrentRigTier(), 4);
    EXPECT_EQ(m_Game->m_RaceMode, 2);
    EXPECT_EQ(m_Game->m_PlayerCars[1].m_StatPoints[1], 3);
    EXPECT_EQ(m_Game->m_PlayerCars[1].m_EquippedItemLevels[2], 2);
    EXPECT_EQ(g_TrackCountText.m_String, "/ 1 TOTAL");
    EXPECT_EQ(screen->m_LoadoutPanels[0].m_Partner, &screen->m_LoadoutPanels[1]);
    EXPECT_EQ(screen->m_LoadoutPanels[1].m_Player, 1);
    EXPECT_EQ(screen->m_RaceMenu.m_Screen, screen.get());
    EXPECT_EQ(m_Announcer->events, std::vector<std::string>{"ArcadeScreen"});
    // Set-up plays the announcer event but speaks nothing; the spoken introduction waits for
    // Announce.
    EXPECT_TRUE(m_Narrator.requests.empty());

    // Without a "Default" campaign the current one stays.
    m_Game->m_Campaigns.front()->m_Name = "Renamed";
    m_Game->SetCurrentCampaign(m_Game->m_Campaigns.back().get());
    Open();
    EXPECT_EQ(m_Game->m_CurrentCampaign->m_Name, "Story");

    // With device 0 the hints name keyboard keys, such as f1.
    m_Game->m_LastInputDevice = 0;
    m_Screen->Announce();
    ASSERT_EQ(m_Narrator.requests.size(), 1u);
    EXPECT_EQ(m_Narrator.requests[0].text,
              "arcade.  press left and right to select a track.  press up and down to change the difficulty.  press f1 "
              "for more information.");
    EXPECT_TRUE(m_Narrator.requests[0].interrupt);
}

TEST_F(ArcadeScreenTest, AnEmptyOrShrunkenListNeverReadsAMissingRow) {
    // Empty catalogue: no selected entry, and the operations on it do nothing.
    m_Game->m_SortMethod = SortMethod_Collection;
    // Points past the end of an empty list; set-up has to turn it into -1, the value for no
    // selection.
    g_SelectedItemIndex = 5;
    SongSelectionScreen& screen = Open();
    EXPECT_EQ(g_SelectedItemIndex, -1);
    EXPECT_EQ(g_TrackCountText.m_String, "/ 0 TOTAL");
    // None of these four calls has a row to work on. The checks after them show that the sort
    // order stayed and nothing was spoken.
    screen.ShowSelection(true);
    screen.OnDifficultyChanged(1);
    screen.ChangeSort(false);
    screen.OnListMoved(-1.0f, false, 0);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Collection);
    EXPECT_TRUE(m_Narrator.requests.empty());
    EXPECT_TRUE(screen.SearchNext());  // an empty text answers at once
    screen.m_SearchBox.SetText("x");
    EXPECT_FALSE(screen.SearchNext());
    EXPECT_FALSE(screen.SearchFromAnchor());
    // Covers both failed searches at once, as the queue was not drained between them.
    EXPECT_TRUE(RefusalPlayed());

    // A selection kept from a longer list falls to the last row.
    for (const char* name : {"A", "B", "C"}) AddSong(name);
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    // Three rows have indexes 0 to 2, so 10 is cut to 2, which is C.
    g_SelectedItemIndex = 10;
    Open();
    EXPECT_EQ(g_SelectedItemIndex, 2);
    ASSERT_NE(SelectedEntry(), nullptr);
    EXPECT_EQ(SelectedEntry()->GetName(), "C");
}

TEST_F(ArcadeScreenTest, MovesAndDifficultyChangesAreSpokenAndHeard) {
    // The fractions test the spoken rating, which is rounded to the nearest whole number: 30.4 is
    // read as 30 and Mine's 4.6 as 5.
    SongData* split = AddSong({"Split", "", {0, 12, 0, 30.4f, 0}});
    SongData* mine = AddSong({"Mine", "", {1, 2, 3, 4.6f, 5}, true});
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    m_Game->m_LastSelectedPlayable = split;
    SongSelectionScreen& screen = Open();

    // Reports a move that has already happened: it does not change the index itself, so Split
    // stays selected and is spoken. The rating is 0 because the player is on medium, where Split
    // has none.
    screen.OnListMoved(-1.0f, false, 0);
    EXPECT_EQ(Spoken(), "Split. rated 0. ");
    EXPECT_EQ(screen.m_ScrollDirection.load(), -1.0f);
    EXPECT_TRUE(Played(m_Game->m_SongSelectChangeInstrument));

    m_Narrator.requests.clear();
    screen.OnDifficultyChanged(3);
    // Hard is above the unlocked 2, so the hint is added, yet the change goes through: the
    // player's difficulty is 3 afterwards.
    EXPECT_EQ(Spoken(), "hard difficulty. rated 30. Unlock Hard difficulty by completing Act 1 or TRIAL SEQUENCE 01. ");
    // Events were last cleared in Open, so a single entry also shows that the list move before it
    // forced none.
    EXPECT_EQ(m_Announcer->events, std::vector<std::string>{"HardDifficultySelected"});
    EXPECT_EQ(PlayerDifficulty(0), 3);
    EXPECT_EQ(SelectedEntry(), split);
    EXPECT_EQ(SelectedSongMenuItem()->m_Difficulty, 3);

    // A user track has no lock hint.
    m_Game->m_LastSelectedPlayable = mine;
    Open();
    m_Screen->OnDifficultyChanged(3);
    EXPECT_EQ(Spoken(), "hard difficulty. rated 5. ");
    EXPECT_EQ(SelectedEntry(), mine);

    // In the Difficulty order a move takes the row's difficulty.
    m_Game->m_SortMethod = SortMethod_Difficulty;
    m_Game->m_LastSelectedPlayable = split;
    m_Game->m_PlayerCars[0].m_RigLevel = 1;
    Open();
    // Moves the selection by hand, as OnListMoved expects. The row is at 2 while the player is at
    // 1, so the call has a difficulty to take over.
    g_SelectedItemIndex = IndexOf("Mine", 2);
    m_Screen->OnListMoved(1.0f, false, 0);
    EXPECT_EQ(PlayerDifficulty(0), 2);
    EXPECT_EQ(m_Screen->m_DifficultyMenu.m_SelectedIndex.load(), 2);
    // And a difficulty change moves to that row of the entry, or stays.
    m_Screen->OnDifficultyChanged(0);
    EXPECT_EQ(g_SelectedItemIndex, IndexOf("Mine", 0));
    // A jump to another row is not a scroll, so the 1.0 left by the move goes back to 0.
    EXPECT_EQ(m_Screen->m_ScrollDirection.load(), 0.0f);
    // Split is rated 0 at beginner and has no row there, so the index must stay.
    g_SelectedItemIndex = IndexOf("Split", 1);
    m_Screen->OnDifficultyChanged(0);
    EXPECT_EQ(g_SelectedItemIndex, IndexOf("Split", 1));
}

TEST_F(ArcadeScreenTest, SortChangesWrapAndKeepTheEntry) {
    SongData* split = AddSong({"Split", "", {0, 12, 0, 30, 0}});
    AddSong("Other");
    // Holds the same song, so comparing with split below also shows that the selection did not
    // slip onto the course.
    AddCourse("Course", {split});
    m_Game->m_SortMethod = SortMethod_Alphabetical;
    m_Game->m_LastSelectedPlayable = split;
    // Split has no rating at medium. That does not matter in the alphabetical order but decides
    // which row is chosen in the Difficulty order.
    m_Game->m_PlayerCars[0].m_RigLevel = 2;
    SongSelectionScreen& screen = Open();

    screen.ChangeSort(true);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Bpm);
    EXPECT_EQ(Spoken(), "sort by BPM. ");
    EXPECT_TRUE(Played(m_Game->m_MenuSelectionInstrument));
    // Compares the entry and not the index, since a new order may put the same entry on another
    // row.
    EXPECT_EQ(SelectedEntry(), split);
    m_Narrator.requests.clear();
    screen.ChangeSort(false);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Alphabetical);
    EXPECT_EQ(Spoken(), "alphabetical sort. ");

    // Into Difficulty without a row at player 1's difficulty: the Easy row.
    screen.ChangeSort(false);
    // The second step back leads from Alphabetical to Difficulty, so true goes forward through the
    // orders and false backward.
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Difficulty);
    EXPECT_EQ(SelectedEntry(), split);
    EXPECT_EQ(SelectedSongMenuItem()->m_Difficulty, 1);

    // Nothing while a race is starting.
    screen.m_RaceStartTime = 1000;
    m_Narrator.requests.clear();
    screen.ChangeSort(false);
    EXPECT_EQ(m_Game->m_SortMethod, SortMethod_Difficulty);
    EXPECT_TRUE(m_Narrator.requests.empty());
}

TEST_F(ArcadeScreenTest, SearchWrapsSkipsTheSelectionAndRefusesWithoutAMatch) {
    for (const char* name : {"Red one", "Blue", "Red two", "Green"}) AddSong(name);
    m_Game->m_SortMethod = SortMethod_Alphabetical;  // Blue, Green, Red one, Red two
    SongSelectionScreen& screen = Open();
    // Sets the index alone: it speaks nothing and leaves the search anchor where it was.
    auto select = [](const std::string& name) { g_SelectedItemIndex = IndexOf(name); };

    EXPECT_TRUE(screen.SearchNext());  // empty text
    // Lower case on purpose: the search ignores case and finds "Red one".
    screen.m_SearchBox.SetText("red");
    select("Red two");
    EXPECT_TRUE(screen.SearchNext());  // wraps past the end
    EXPECT_EQ(SelectedEntry()->GetName(), "Red one");
    // SearchNext moves the anchor to its hit, unlike SearchFromAnchor further down.
    EXPECT_EQ(screen.m_SearchAnchor, IndexOf("Red one"));
    EXPECT_EQ(Spoken(), "Red one. rated 3. ");
    // Goes on from the row after the current hit; starting at the selection itself would find "Red
    // one" again.
    EXPECT_TRUE(screen.SearchNext());
    EXPECT_EQ(SelectedEntry()->GetName(), "Red two");

    // The only match is the selection: found, nothing moves.
    screen.m_SearchBox.SetText("gre");
    select("Green");
    m_Narrator.requests.clear();
    EXPECT_TRUE(screen.SearchNext());
    EXPECT_EQ(SelectedEntry()->GetName(), "Green");
    EXPECT_TRUE(m_Narrator.requests.empty());

    // From the anchor, which stays.
    screen.m_SearchAnchor = IndexOf("Red two");
    select("Blue");
    screen.m_SearchBox.SetText("r");  // "Red two" first from the anchor; "Green" has an r too
    EXPECT_TRUE(screen.SearchFromAnchor());
    EXPECT_EQ(SelectedEntry()->GetName(), "Red two");
    EXPECT_EQ(screen.m_SearchAnchor, IndexOf("Red two"));
    screen.m_SearchBox.SetText("gr");
    // "Red two" no longer matches, so the search wraps from row 3 to row 0 and stops at Green, row
    // 1. The anchor stays at 3, so a longer text is searched from the same place.
    EXPECT_TRUE(screen.SearchFromAnchor());
    EXPECT_EQ(SelectedEntry()->GetName(), "Green");
    EXPECT_EQ(screen.m_SearchAnchor, IndexOf("Red two"));

    screen.m_SearchBox.SetText("purple");
    EXPECT_FALSE(screen.SearchNext());
    // Drains the queue, so the next check needs a refusal of its own from SearchFromAnchor.
    EXPECT_TRUE(RefusalPlayed());
    EXPECT_FALSE(screen.SearchFromAnchor());
    EXPECT_TRUE(RefusalPlayed());
    // A failed search leaves the selection where the last hit put it.
    EXPECT_EQ(SelectedEntry()->GetName(), "Green");
}
