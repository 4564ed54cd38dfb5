/*
 * Drives the pause menu of a practice race with made-up key events and checks its rows, the values
 * they change and the commands they give. Each case builds a UiFixture, then a PausedRace over
 * that fixture's game, selects a row and sends keys frame by frame. A frame goes to the widget
 * holding modal focus if there is one, otherwise to the game's pause handling. Results are read
 * from the game and from globals, which PausedRace resets when it ends so that the next case
 * starts clean.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "audio/SoundEffect.h"
#include "library/SongData.h"
#include "race/Judgement.h"
#include "song/Song.h"
#include "ui/AskYesNo.h"

namespace {

// A paused practice race of a song with its pause menu filled as the screen
// set-up fills it; keys go through the real pause handling.
struct PausedRace {
    // The global song pointer and the song's data pointer refer to members of this object, so it
    // must stay where it was built. The fixture has to be declared first, because the race keeps a
    // reference to its game.
    explicit PausedRace(UiFixture& f, bool userTrack = false) : game(*f.game) {
        entry.m_IsUgc = userTrack;
        song.m_SongData = &entry;
        t_CurrentSong = &song;
        game.m_HyperEndSound = std::make_unique<SoundEffect>();
        game.m_YesNoDialog = std::make_unique<AskYesNo>();
        game.m_SongEndSample = 44100 * 60;
        game.FillPauseMenu();
        game.m_PracticeMode = true;
        game.PracticeModeLabel();
        game.m_Paused = true;
    }
    // Runs before the members are destroyed, so t_CurrentSong is cleared while the song still
    // exists. Clearing the focus stack drops a dialog that a case left open.
    ~PausedRace() {
        t_CurrentSong = nullptr;
        g_AutoPlay = false;
        g_RestartSongRequested = false;
        g_ModalFocusStack.clear();
    }
    void Keys(std::vector<sf::Event> keys) {
        game.m_FrameEvents = std::move(keys);
        // An open dialog takes the whole frame; the pause menu sees none of its keys.
        if (UIBase* modal = GetModalFocus()) {
            modal->HandleInput();
            return;
        }
        // The pause handling reports a restart through this flag, and it is passed on to the
        // global that the RESTART case checks.
        bool restart = false;
        game.HandlePauseInput(false, false, false, restart);
        if (restart) g_RestartSongRequested = true;
    }
    // Sets the zero-based row directly, in the order of the labels below: 3 is SCROLL SPEED, 4
    // GAME SPEED.
    void Select(int row) { game.m_PauseMenu.m_SelectedIndex = row; }

    Game& game;
    SongData entry;
    Song song;
};

sf::Event PauseKey(sf::Keyboard::Key key) { return UiFixture::Key(key); }

}  // namespace

TEST(PauseMenu, RowsHaveTheirFontsAndValues) {
    UiFixture f;
    PausedRace race(f);
    const std::vector<std::string> labels = {"RESUME", "RESTART", "QUIT", "SCROLL SPEED", "GAME SPEED",
                                             "AUTOPLAY", "SET RESTART POINT", "EXIT PRACTICE MODE"};
    // Stops the test on a wrong count, since the loop indexes the rows by label.
    ASSERT_EQ(race.game.m_PauseMenu.m_Items.size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        const MenuItem& row = *race.game.m_PauseMenu.m_Items[i];
        EXPECT_EQ(row.m_LabelText.m_String, labels[i]);
        EXPECT_EQ(row.m_LabelText.m_Font, &race.game.m_FontRajdhaniRegular) << labels[i];
        EXPECT_EQ(row.m_ScaleMode, 2) << labels[i];
    }
    EXPECT_EQ(race.game.m_PauseGameSpeed.m_ValueText.m_String, "100.00%");
}

TEST(PauseMenu, ValueRowsThroughThePauseHandling) {
    using Key = sf::Keyboard;
    struct Case {
        const char* name;
        int row;
        // Each inner list is one frame, so two presses of Right take two calls of Keys.
        std::vector<std::vector<sf::Event>> frames;
        int scroll;
        const char* speedText;
        bool autoplay;
    };
    const std::vector<sf::Event> left = {PauseKey(Key::Left)}, right = {PauseKey(Key::Right)};
    // One Left takes the speed from 100% to 95%. At that step 25 presses would reach -25% or 225%,
    // so the long runs must hit the limits of 10% and 200%.
    const Case cases[] = {
        {"105", 3, {right, right}, 5, "100.00%", false},
        {"DEFAULT", 3, {right, left}, -5, "100.00%", false},
        {"game speed down a step", 4, {left}, -5, "95.00%", false},
        {"game speed stops at 10%", 4, std::vector<std::vector<sf::Event>>(25, left), -5, "10.00%", false},
        {"game speed stops at 200%", 4, std::vector<std::vector<sf::Event>>(25, right), -5, "200.00%", false},
        {"autoplay", 5, {{PauseKey(Key::Return)}}, -5, "100.00%", true},
    };
    for (const Case& c : cases) {
        UiFixture f;
        PausedRace race(f);
        // A known start: two presses of Right end at 5, and rows other than SCROLL SPEED must
        // leave -5 alone.
        race.game.m_ScoreModeScrollSpeed = -5;
        const JudgementWindows before = g_JudgementWindows;
        race.Select(c.row);
        for (const auto& frame : c.frames) race.Keys(frame);
        EXPECT_EQ(race.game.m_ScoreModeScrollSpeed, c.scroll) << c.name;
        EXPECT_EQ(race.game.m_PauseGameSpeed.m_ValueText.m_String, c.speedText) << c.name;
        EXPECT_EQ(g_AutoPlay.load(), c.autoplay) << c.name;
        EXPECT_TRUE(race.game.m_Paused.load()) << c.name;
        // Only a changed speed must move the judgement windows away from the copy taken before the
        // keys.
        if (std::string(c.speedText) != "100.00%") {
            EXPECT_NEAR(race.game.m_GameSpeed.load(), race.game.m_PauseGameSpeed.m_Value, 1e-6) << c.name;
            EXPECT_NE(g_JudgementWindows.bad, before.bad) << c.name;
        }
    }
}

TEST(PauseMenu, CommandsAndTheQuitQuestion) {
    using Key = sf::Keyboard;
    {
        UiFixture f;
        PausedRace race(f);
        race.Select(0);
        race.Keys({PauseKey(Key::Return)});
        EXPECT_FALSE(race.game.m_Paused.load()) << "RESUME";
    }
    {
        UiFixture f;
        PausedRace race(f);
        race.Select(1);
        race.Keys({PauseKey(Key::Return)});
        EXPECT_TRUE(g_RestartSongRequested.load()) << "RESTART";
    }
    {
        UiFixture f;
        PausedRace race(f);
        race.Select(2);
        race.Keys({PauseKey(Key::Return)});
        EXPECT_TRUE(race.game.m_QuitSongRequested) << "QUIT without changes";
    }
    // A user track with unsaved changes asks first, NO selected; Return keeps
    // everything, YES clears the flag and quits the song.
    for (bool yes : {false, true}) {
        UiFixture f;
        PausedRace race(f, true);
        race.game.m_UnsavedEditorChanges = true;
        race.Select(2);
        race.Keys({PauseKey(Key::Return)});
        ASSERT_EQ(GetModalFocus(), race.game.m_YesNoDialog.get());
        const std::vector<std::string> spoken = f.Spoken();
        ASSERT_FALSE(spoken.empty());
        // Searching backwards from position 0 makes this a prefix test, so speech after "selected
        // NO" is allowed.
        EXPECT_EQ(spoken.back().rfind("Really quit?  You have unsaved changes.. vertical menu with 2 items, selected NO", 0),
                  0u)
            << spoken.back();
        EXPECT_FALSE(race.game.m_QuitSongRequested);
        // Up moves from NO to YES; without it Return answers NO.
        if (yes) race.Keys({PauseKey(Key::Up)});
        race.Keys({PauseKey(Key::Return)});
        EXPECT_EQ(race.game.m_UnsavedEditorChanges, !yes);
        EXPECT_EQ(race.game.m_QuitSongRequested, yes);
        EXPECT_FALSE(race.game.m_QuitGame);
    }
    // Closing the window asks the same and, with YES, quits the game.
    UiFixture f;
    PausedRace race(f, true);
    race.game.m_UnsavedEditorChanges = true;
    // Opens the question without a menu row, so the next keys go straight to the dialog.
    race.game.RequestQuit(false);
    race.Keys({PauseKey(Key::Up)});
    race.Keys({PauseKey(Key::Return)});
    EXPECT_TRUE(race.game.m_QuitGame);
    EXPECT_FALSE(race.game.m_QuitSongRequested);
}
