/*
 * Checks how bracketed words in narration texts turn into the names of buttons, keys and sounds.
 * The result depends on state in the global game: the last input device, the number of rhythm
 * inputs, the bindings and the audio cue settings. The tests therefore set those fields first and
 * then call the function with nothing but its argument.
 */
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <string>

#include "core/CoreTestSupport.h"
#include "ui/NarrationPlaceholders.h"

TEST(NarrationPlaceholders, ExpandForTheLastDevice) {
    ScopedGame game;
    game->ResetKeyboardBindings();
    game->ResetControllerBindingsA();
    struct Case {
        int device;  // 0 keyboard, 1 gamepad, 2 arcade-style controller
        int rhythmMode;
        const char* text;
        const char* spoken;
    };
    // Words that cannot be resolved stay as written, brackets included: unknown names, a missing
    // closing bracket, [key9] on device 2 and [confirmbutton] on device 5. Audio cues do not need
    // a known device, so [audiocue1] still expands there. For [key6] the rhythm mode matters as
    // well: mode 1 turns input 6 into 1, which names another button.
    const Case cases[] = {
        {0, 0, "SOUND button, press [confirmbutton] to activate", "SOUND button, press enter to activate"},
        {1, 0, "SOUND button, press [confirmbutton] to activate", "SOUND button, press the A button to activate"},
        {2, 0, "press [confirmbutton]", "press the Jump 1 button"},
        {1, 0, "[backbuttonterse] to go back, [backbuttonterse] again", "B to go back, B again"},
        {0, 0, "[backbutton] or [backbuttonterse]", "escape or escape"},
        {1, 0, "[key6]", "The Left Stick to the Right"},
        {1, 1, "[key6]", "The Left Shoulder Button"},
        {1, 5, "[key6] [key0] [key8]", "The A Button The A Button The A Button"},
        {0, 0, "press [key0]", "press the D key"},
        {2, 0, "[key4] and [key9]", "the jump button and [key9]"},
        {0, 0, "[unknownword] stays, [confirmbutton] goes", "[unknownword] stays, enter goes"},
        {0, 0, "[BOOST] and [STEERING]", "H and E and R"},
        {1, 0, "[BOOST], [STEERING]", "The B Button, Left Stick Left and Left Stick Right"},
        {2, 0, "[PracticeModeNavigation]", "right stick up and down, column 3 and 4 buttons"},
        {5, 0, "[confirmbutton] [audiocue1]", "[confirmbutton] Snare"},
        {0, 0, "[audiocue0] then [audiocue9]", "Bass Drum then Supersaw"},
        {0, 0, "no brackets at all", "no brackets at all"},
        {0, 0, "[confirmbutton", "[confirmbutton"},
    };
    for (const Case& c : cases) {
        game->m_LastInputDevice = c.device;
        game->m_NumberOfRhythmInputs = c.rhythmMode;
        EXPECT_EQ(ExpandNarrationPlaceholders(c.text), c.spoken) << c.text << " device " << c.device;
    }
}

TEST(NarrationPlaceholders, AudioCuesOutsideTheTableStay) {
    ScopedGame game;
    game->m_LastInputDevice = 0;
    struct Case {
        int cue;
        const char* spoken;
    };
    // 9 is the last cue with a name and 10 the first without one; negative and huge values must
    // not index the table either.
    const Case cases[] = {{3, "Hi-Hat"}, {9, "Supersaw"}, {10, "[audiocue2]"}, {-1, "[audiocue2]"}, {1 << 20, "[audiocue2]"}};
    for (const Case& c : cases) {
        game->m_AudioCueSettings[2] = c.cue;
        EXPECT_EQ(ExpandNarrationPlaceholders("[audiocue2]"), c.spoken) << c.cue;
    }
}

// A mask's set bits are the actions its mode offers: 22 is binary 10110, so mode 3 offers 1, 2 and
// 4. An input whose own bit is set may still move, as mode 4 sends 1 to 2. Input 9 becomes 4 in
// mode 5 but passes unchanged in mode 2.
TEST(NarrationPlaceholders, RemapRhythmInput) {
    ScopedGame game;
    struct Case {
        int mode;
        int input;
        int action;
    };
    // Masks: mode 1 31, 2 15, 3 22, 4 6, 5 16.
    const Case cases[] = {
        {0, 6, 6}, {0, 9, 9}, {1, 6, 1}, {1, 4, 4}, {2, 4, 2}, {2, 8, 3}, {3, 0, 1}, {3, 3, 2},
        {3, 4, 4}, {4, 4, 1}, {4, 7, 1}, {4, 1, 2}, {5, 0, 4}, {5, 9, 4}, {2, 9, 9},
    };
    for (const Case& c : cases) {
        game->m_NumberOfRhythmInputs = c.mode;
        EXPECT_EQ(RemapRhythmInput(c.input), c.action) << "mode " << c.mode << " input " << c.input;
    }
}
