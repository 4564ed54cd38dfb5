// The audible cues options: their rows, the cue previews heard on arrival at a
// row and at every change, the help texts that name the player's keys, the
// sound commands and the way back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/Mixer.h"
#include "audio/RaceSoundEffects.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "screens/AccessibilityScreen.h"
#include "screens/AudioCuesScreen.h"
#include "screens/ScreensTestSupport.h"
#include "song/SongNote.h"

namespace {

// The game and the front end helpers come from FrontEndFixture, while sound commands pass through
// the one shared SoundEffectPlayer. A test therefore drives the screen with key presses and
// frames, then drains a queue to see what was heard.
class AudioCuesScreenTest : public ::testing::Test, public FrontEndFixture {
protected:
    // Loading comes first and the drain second, so whatever is already queued is not counted as a
    // test's own output.
    AudioCuesScreenTest() {
        game->LoadCueSounds();
        TakeCommands();
    }
    // Drains again because commands carry effect pointers and the player's queue outlives this
    // game.
    ~AudioCuesScreenTest() override { TakeCommands(); }

    AudioCuesScreen& Open() {
        game->GoToScreen(std::make_unique<AudioCuesScreen>());
        return ScreenAs<AudioCuesScreen>();
    }
    // FAIL returns from this helper alone, so after an unknown label the calling test runs on with
    // the old row still selected. The selection is set directly, and callers run a Frame before
    // they look for a preview.
    void Select(AudioCuesScreen& screen, const std::string& label) {
        for (const MenuItem* item : screen.m_Menu.m_Items)
            if (item->m_Text == label) return screen.m_Menu.SetSelected(item->m_Index, false);
        FAIL() << "no row " << label;
    }
    // Cue previews on the note queue: voice 1 only.
    std::vector<SongNote> Previews() {
        // Empties the whole queue and drops notes of other voices, so a second call reports just
        // what was queued in between.
        std::vector<SongNote> notes;
        SongNote note;
        while (g_NoteQueue.try_dequeue(note))
            if (note.m_Voice == 1) notes.push_back(note);
        return notes;
    }
    std::vector<SoundEffectPlayer::SfxCommand> TakeCommands() {
        std::vector<SoundEffectPlayer::SfxCommand> commands;
        SoundEffectPlayer::SfxCommand command;
        while (SoundEffectPlayer::Get().m_Commands.try_dequeue(command)) commands.push_back(command);
        return commands;
    }
    // The game keeps ownership; the pointer serves to check which instrument a note carries.
    Instrument* Kit(int sound) { return game->m_CueKits[0][sound].get(); }
};

}  // namespace

TEST_F(AudioCuesScreenTest, RowsAnnounceAndHelpTexts) {
    // Narration, volume, device and bindings are set before Open because the opening announcement
    // and the first help texts depend on them.
    game->m_Narration = 1;
    game->m_AudioCuesVolume = 1.0f;
    game->m_LastInputDevice = 0;
    game->ResetKeyboardBindings();
    game->ResetControllerBindingsA();
    AudioCuesScreen& screen = Open();
    EXPECT_EQ(ui.Spoken().back(),
              "AudioCues Options, vertical menu with 38 items, selected AUDIO CUES VOLUME, value 100, , press left and "
              "right to change");
    const std::vector<MenuItem*>& items = screen.m_Menu.m_Items;
    ASSERT_EQ(items.size(), 38u);
    EXPECT_EQ(items[6]->m_Text, "COLUMN 0 SOUND");
    EXPECT_EQ(items[7]->m_Text, "COLUMN 0 PANNING");
    // From row 6 on, cue i has its sound at 6 + 2i and its panning at 7 + 2i. Cue 8 therefore pans
    // at row 23, and cue 9, LANE, sits at 24 with the pairs ended.
    EXPECT_EQ(items[23]->m_Text, "RIGHT LINE RIGHT PANNING");
    EXPECT_EQ(items[24]->m_Text, "LANE SOUND") << "LANE has no panning";
    EXPECT_EQ(items[25]->m_Text, "Left Turn Starting Sound");
    EXPECT_EQ(items[37]->m_Text, "BACK");
    // Cue numbers end at 9, so 10 is the first one outside and yields empty text.
    EXPECT_EQ(CueName(10), "");
    EXPECT_EQ(screen.m_CueSoundItems[0].m_Help, "The sound associated with the D key.");
    // A pad press makes the pad the last device: the texts name its buttons.
    game->m_LastInputDevice = 1;
    // The screen stays open, so the texts have to be rebuilt by the update and not just at
    // construction.
    Frame();
    EXPECT_EQ(screen.m_CueSoundItems[0].m_Help, "The sound associated with the Left Trigger.");
}

TEST_F(AudioCuesScreenTest, MovingOntoACueAndChangingItPlaysIt) {
    game->m_AudioCuesVolume = 1.0f;
    AudioCuesScreen& screen = Open();
    Frame();
    EXPECT_TRUE(Previews().empty()) << "the volume row previews nothing";
    Press(sf::Keyboard::Right);  // a volume change applies and previews nothing
    // The volume stood at 100, the top, so one step right wraps round to 1, which is stored as
    // 1/100.
    EXPECT_EQ(game->m_AudioCuesVolume, 1.0f / 100.0f);
    EXPECT_TRUE(Previews().empty());
    Press(sf::Keyboard::Left);

    Select(screen, "COLUMN 0 SOUND");
    Frame();
    std::vector<SongNote> notes = Previews();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].m_Instrument, Kit(0));
    // The squared volume is 0.36.
    EXPECT_FLOAT_EQ(notes[0].m_Volume, 0.6f * 0.6f) << "0.6, applied squared";
    EXPECT_FLOAT_EQ(notes[0].m_Pan, -1.0f);
    Press(sf::Keyboard::Down);
    notes = Previews();
    ASSERT_EQ(notes.size(), 1u) << "the panning row plays the same cue";
    EXPECT_EQ(notes[0].m_Instrument, Kit(0));
    // Ten steps to the right end, 0.2 apart.
    for (int i = 1; i <= 10; ++i) {
        // Stored panning runs from -5 to 5 and is heard as a fifth of that. Step 3, for example,
        // stores -2 and plays at -0.4.
        Press(sf::Keyboard::Right);
        notes = Previews();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NEAR(notes[0].m_Pan, -1.0f + 0.2f * static_cast<float>(i), 1e-5f);
    }
    // Settings 0 to 9 hold the sounds and the pannings start at 10, so this is the panning of cue
    // 0 at its right end.
    EXPECT_EQ(game->m_AudioCueSettings[10], 5);
    // LANE plays its own sound with its stored panning.
    Select(screen, "LANE SOUND");
    Frame();
    notes = Previews();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].m_Instrument, Kit(9));
    EXPECT_FLOAT_EQ(notes[0].m_Pan, 0.0f);
}

TEST_F(AudioCuesScreenTest, StoredValuesOutOfRange) {
    struct Case {
        const char* name;
        int sound, panning;
        bool previewed;
        float pan;
    };
    // Sounds 10 and -1 lie just outside 0 to 9 and must stay silent. Panning 9 would be 1.8 and is
    // held at 1, and -9 is held at -1.
    const Case cases[] = {{"sound 10", 10, 0, false, 0.0f},
                          {"sound -1", -1, 0, false, 0.0f},
                          {"panning 9 clamps", 2, 9, true, 1.0f},
                          {"panning -9 clamps", 2, -9, true, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->m_AudioCueSettings[1] = c.sound;
        game->m_AudioCueSettings[11] = c.panning;
        AudioCuesScreen& screen = Open();
        Select(screen, "COLUMN 1 SOUND");
        // The items show what was stored; the preview reads the game.
        screen.m_CueSoundItems[1].m_SelectedIndex = c.sound;
        // Both items get the raw values too, so item and game agree on the bad number when the
        // frame runs.
        screen.m_CuePanningItems[1].m_Value = c.panning;
        Frame();
        const std::vector<SongNote> notes = Previews();
        // Stops here on a wrong count, before notes[0] is read from an empty list.
        ASSERT_EQ(notes.size(), c.previewed ? 1u : 0u);
        if (c.previewed) EXPECT_FLOAT_EQ(notes[0].m_Pan, c.pan);
    }
}

TEST_F(AudioCuesScreenTest, SoundCommandsPlayOnceOrForHalfASecond) {
    struct Case {
        const char* row;
        const char* effect;
        float pan, rate;
        int32_t stopAfter;  // output frames, -1 plays to its end
    };
    // 22050 output frames are half a second at 44100 frames a second.
    const Case cases[] = {{"Left Turn Starting Sound", "TurnCue", -1.0f, 1.0f, -1},
                          {"Health Bar Sound", "healthbar", -1.0f, 2.0f, 22050},
                          {"Power Meter Sound", "powerbar", 1.0f, 2.0f, 22050},
                          {"Wall Sound", "ForceFieldLoop001", 0.0f, 1.0f, 22050},
                          {"Start Drafting Sound", "StartDrafting", 0.0f, 1.0f, -1}};
    AudioCuesScreen& screen = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Select(screen, c.row);
        // Discards anything queued by opening the screen or moving to the row, leaving the presses
        // alone to be counted.
        TakeCommands();
        Press(sf::Keyboard::Enter);
        Press(sf::Keyboard::Enter);
        const auto commands = TakeCommands();
        SoundEffect* effect = game->m_RaceSoundEffects->Find(c.effect);
        // One play queues a command per copy, so an effect with two copies gives four commands for
        // the two presses.
        const size_t copies = static_cast<size_t>(effect->m_CopiesPerPlay);
        ASSERT_EQ(commands.size(), 2 * copies) << "pressed twice, it plays twice";
        // The first command belongs to the first press and the last to the second, so equal ids
        // would mean both presses shared one play.
        EXPECT_NE(commands.front().m_PlayId, commands.back().m_PlayId);
        for (const auto& command : commands) {
            EXPECT_EQ(command.m_Effect, effect);
            EXPECT_EQ(command.m_Kind, SoundEffectPlayer::Command_Play);
            EXPECT_FLOAT_EQ(command.m_Pan, c.pan);
            // The effect may vary its rate, so the check allows its own m_RateVariation either
            // side.
            EXPECT_NEAR(command.m_Rate, c.rate, effect->m_RateVariation);
            EXPECT_EQ(command.m_StopAfterFrames, c.stopAfter);
        }
    }
    // Leaving at once, the preview has nothing left that outlives the screen.
    Select(screen, "Wall Sound");
    Press(sf::Keyboard::Enter);
    game->GoToScreen(nullptr);
    // Empties the deletion list now, while the half-second preview is still queued, instead of
    // waiting for a later frame.
    game->m_ScreensToDelete.clear();
}

TEST_F(AudioCuesScreenTest, EveryWayBackAppliesAndOpensTheAccessibilityOptions) {
    for (const char* way : {"Escape", "pad Back", "pad B", "BACK"}) {
        SCOPED_TRACE(way);
        // Reset on each pass, otherwise the values applied by the previous way back would let the
        // next one pass without doing anything.
        game->m_AudioCuesGap = 0;
        game->m_PanZigZagAudioCues = false;
        AudioCuesScreen& screen = Open();
        Select(screen, "PAN ZIG ZAG CUES TO FOLLOW GRAPHICS");
        Press(sf::Keyboard::Enter);
        EXPECT_TRUE(game->m_PanZigZagAudioCues) << "written at once";
        screen.m_BeatDelayItem.SetSelected(0, false);  // "0"
        // Unlike the toggle above, the delay choice stays on the screen until it is left; choice 0
        // then arrives in the game as -3.
        EXPECT_EQ(game->m_AudioCuesGap, 0);
        const std::string w = way;
        if (w == "Escape") Press(sf::Keyboard::Escape);
        if (w == "pad Back") Pad(0);
        if (w == "pad B") Pad(3);
        if (w == "BACK") {
            Select(screen, "BACK");
            Press(sf::Keyboard::Enter);
        }
        ASSERT_EQ(Current(), "AccessibilityScreen");
        EXPECT_EQ(ScreenAs<AccessibilityScreen>().m_ReturnTo, 0);
        EXPECT_EQ(game->m_AudioCuesGap, -3);
    }
    // The accessibility page from the last pass is still open, and with m_ReturnTo at 0 its Escape
    // leads to the settings.
    Press(sf::Keyboard::Escape);
    EXPECT_EQ(Current(), "SettingsScreen");
}
