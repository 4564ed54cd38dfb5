/*
 * Checks the default key, pad and mouse tables, the lookups from an action number to its binding,
 * the switch for window joystick events, and pad rumble. The binding tests each build a fresh
 * game, reset its tables and compare them slot by slot. The rumble tests run on a fake clock and
 * scripted pads: a rumble call only changes what the game wants from a motor, and the next
 * controller poll writes the speeds that the test reads back. A check therefore goes in the order
 * rumble, poll, compare, then moves the clock on until the motors are still.
 */
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <memory>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/InputBindings.h"
#include "platform/ScriptedPads.h"
#include "platform/WindowEvents.h"

namespace {

using K = sf::Keyboard;

// Key(-1) stands for a binding that is not set. The modifiers belong to the comparison, so
// Key(K::X, true) and Key(K::X) are different bindings.
KeyBinding Key(int key, bool shift = false, bool ctrl = false) {
    KeyBinding b;
    b.key = key;
    b.shift = shift;
    b.ctrl = ctrl;
    return b;
}

class RumbleTest : public ::testing::Test {
protected:
    RumbleTest() : m_Clock(1'000'000), m_ClockGuard(&m_Clock) {
        // The scripted pads must be in place before the first poll, which lets the game find pads
        // 0 and 1. No other index has a script, so any other pad counts as not connected.
        platform::SetGamepadSource(&m_Pads);
        m_Pads.script[0] = {platform::PadState{}};
        m_Pads.script[1] = {platform::PadState{}};
        PollPads();
        m_Game->m_SongEndSample = 100 * 44100;
    }
    // The source points at a member, so it is taken away here, before the members are destroyed.
    ~RumbleTest() override { platform::SetGamepadSource(nullptr); }

    void PollPads() {
        std::vector<ControllerEvent> events;
        m_Game->m_Controller.Poll(events);
    }
    // Strong and weak speeds each pad's motors get at the next poll.
    std::vector<platform::ScriptedPads::MotorWrite> Motors() {
        // Cleared first, so the result holds the writes of a single poll: one entry for each pad,
        // as {pad, strong, weak}.
        m_Pads.motorWrites.clear();
        PollPads();
        return m_Pads.motorWrites;
    }
    // One rumble check at song time t; then the time moves on past any fade.
    std::vector<platform::ScriptedPads::MotorWrite> RumbleAt(int64_t t) {
        m_Game->m_SongTime = t;
        m_Game->UpdateRumble();
        auto writes = Motors();
        // A second is longer than the 0.15 s and 0.25 s rumbles used here, so one check cannot
        // leak into the next.
        m_Clock.AdvanceMs(1000);
        return writes;
    }

    // The order matters: the guard needs the clock, and the game comes last so that it is built
    // after the fake clock is in place and destroyed before it goes.
    platform::FakeClock m_Clock;
    platform::ScopedClockSource m_ClockGuard;
    platform::ScriptedPads m_Pads;
    ScopedGame m_Game;
};

using Writes = std::vector<platform::ScriptedPads::MotorWrite>;

}  // namespace

TEST(InputBindings, DefaultTablesAfterInitialSetUp) {
    ScopedGame game;
    game->ResetKeyboardBindings();
    game->ResetControllerBindingsA();
    struct KeyRow {
        int slot;
        KeyBinding binding;
    };
    const KeyRow keys[] = {
        {KeySlot::Button0, Key(K::D)},           {KeySlot::Button0 + 1, Key(K::F)},
        {KeySlot::Button0 + 2, Key(K::J)},       {KeySlot::Button0 + 3, Key(K::K)},
        {KeySlot::Button0 + 4, Key(K::Space)},   {KeySlot::Button0 + 5, Key(K::E)},
        {KeySlot::Button0 + 6, Key(K::R)},       {KeySlot::Button0 + 7, Key(K::U)},
        {KeySlot::Button0 + 8, Key(K::I)},       {KeySlot::ButtonAlternate0, Key(-1)},
        {KeySlot::ButtonAlternate0 + 4, Key(K::V)}, {KeySlot::ButtonAlternate0 + 8, Key(-1)},
        {KeySlot::Editor0, Key(K::A)},           {KeySlot::Editor0 + 4, Key(K::Space)},
        {KeySlot::Editor0 + 9, Key(K::G)},       {KeySlot::MoveLeft0, Key(K::E)},
        {KeySlot::MoveLeft1, Key(K::U)},         {KeySlot::MoveRight0, Key(K::R)},
        {KeySlot::MoveRight1, Key(K::I)},        {KeySlot::Boost0, Key(K::H)},
        {KeySlot::Boost1, Key(-1)},              {KeySlot::DedicatedHyper0, Key(K::G)},
        {KeySlot::DedicatedHyper1, Key(-1)},     {KeySlot::ItemHyper0, Key(K::Enter)},
        {KeySlot::ItemHyper1, Key(K::Tab)},      {KeySlot::Pause, Key(K::Escape)},
        {KeySlot::NarrateHelp, Key(K::F1)},
    };
    for (const KeyRow& r : keys) EXPECT_EQ(game->m_KeyBindings[r.slot], r.binding) << r.slot;
    // Button and draw timing share the arrow keys and differ only in Ctrl against Shift, so the
    // modifiers are what keeps them apart.
    EXPECT_EQ(game->m_ButtonTimingUpMapping, Key(K::Up, false, true));
    EXPECT_EQ(game->m_ButtonTimingDownMapping, Key(K::Down, false, true));
    EXPECT_EQ(game->m_DrawTimingUpMapping, Key(K::Up, true, false));
    EXPECT_EQ(game->m_DrawTimingDownMapping, Key(K::Down, true, false));
    EXPECT_EQ(game->m_ScrollSpeedUpMapping, Key(-1));

    // Mouse bindings from construction: {direction, button}.
    const MouseBinding mouse[MouseSlot::Count] = {{4, -1}, {4, -1}, {4, -1}, {4, -1}, {4, -1}, {2, -1},
                                                  {3, -1}, {0, -1}, {1, -1}, {2, -1}, {3, -1}, {0, -1},
                                                  {1, -1}, {4, -1}, {4, -1}, {4, -1}};
    for (int i = 0; i < MouseSlot::Count; ++i) EXPECT_EQ(game->m_MouseBindings[i], mouse[i]) << i;
}

TEST(InputBindings, GamepadLayoutsAAndB) {
    ScopedGame game;
    // Slots in order: Button0-8, ButtonAlternate0-8, move left 0/1, move right
    // 0/1, boost 0/1, hyper 0/1, item hyper 0/1, pause, narrate help.
    const int layoutA[ControllerSlot::Count] = {12, 6,  7,  13, 2,  16, 17, 20, 21, 24, 24, 24, 24, 9, 24,
                                                24, 24, 24, 16, 20, 17, 21, 3,  24, 4,  24, 5,  8,  1, 23};
    // What the table holds when B is applied on top of A. Slots that B does not write keep A's
    // value, such as 3 for the first boost. The value 24 means no button.
    const int layoutB[ControllerSlot::Count] = {4,  2,  5,  3,  6,  16, 17, 20, 21, 10, 9,  8,  11, 7, 24,
                                                24, 24, 24, 16, 20, 17, 21, 3,  13, 12, 24, 5,  8,  1, 23};
    ResetControllerBindingsA(*game);
    for (int i = 0; i < ControllerSlot::Count; ++i) EXPECT_EQ(game->m_ControllerBindings[i], layoutA[i]) << i;
    ResetControllerBindingsB(*game);
    for (int i = 0; i < ControllerSlot::Count; ++i) EXPECT_EQ(game->m_ControllerBindings[i], layoutB[i]) << i;

    // Layout B writes only its own slots.
    game->m_ControllerBindings[ControllerSlot::Pause] = 0;
    game->m_ControllerBindings[ControllerSlot::Boost0] = 7;
    ResetControllerBindingsB(*game);
    EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Pause], 0);
    EXPECT_EQ(game->m_ControllerBindings[ControllerSlot::Boost0], 7);
    ResetKeyboardBindings(*game);
    EXPECT_EQ(game->m_KeyBindings[KeySlot::Button0], Key(K::D));
}

TEST(InputBindings, LookupsFallBackToTheAlternateAndRejectOtherActions) {
    ScopedGame game;
    game->ResetKeyboardBindings();
    game->ResetControllerBindingsA();
    EXPECT_EQ(game->GetKeyBinding(0), Key(K::D));
    game->m_KeyBindings[KeySlot::Button0] = Key(-1);
    EXPECT_EQ(game->GetKeyBinding(0), Key(-1));  // the alternate, not set either
    game->m_KeyBindings[KeySlot::ButtonAlternate0] = Key(K::X, true);
    EXPECT_EQ(game->GetKeyBinding(0), Key(K::X, true));
    struct KeyCase {
        int action;
        int key;
    };
    // Action numbers do not follow the slot order: 9 is boost, 10 hyper, 11 and 12 the moves left
    // and right, 13 the item hyper.
    const KeyCase keyCases[] = {{4, K::Space}, {9, K::H}, {10, K::G}, {11, K::E}, {12, K::R}, {13, K::Enter}};
    for (const KeyCase& c : keyCases) EXPECT_EQ(game->GetKeyBinding(c.action).key, c.key) << c.action;

    EXPECT_EQ(game->GetControllerBinding(9), 3);  // B
    ResetControllerBindingsB(*game);
    EXPECT_EQ(game->GetControllerBinding(9), 3);  // layout B leaves boost alone
    EXPECT_EQ(game->GetControllerBinding(10), 12);
    game->m_ControllerBindings[ControllerSlot::Button0 + 4] = 30;  // above 23: the alternate
    // Button 4 has its alternate at 7 in layout B, which is the value that replaces the 30.
    EXPECT_EQ(game->GetControllerBinding(4), 7);

    // Valid actions run from 0 to 13. Below and above that, each lookup gives its own value for
    // nothing bound: an unset key, 24 for the pad and -1 for the mouse.
    for (int action : {-1, 14, 15, 1000}) {
        EXPECT_EQ(game->GetKeyBinding(action), Key(-1)) << action;
        EXPECT_EQ(game->GetControllerBinding(action), 24) << action;
        EXPECT_EQ(Game::MouseBindingForAction(action), -1) << action;
    }
    // Actions 5 and 11 share slot 9, and 6 and 12 share slot 10. Actions 10 and 13 have no mouse
    // slot.
    const int mouseSlots[14] = {3, 4, 5, 6, 1, 9, 10, 13, 14, 0, -1, 9, 10, -1};
    for (int action = 0; action < 14; ++action) EXPECT_EQ(Game::MouseBindingForAction(action), mouseSlots[action]);
}

TEST(InputBindings, JoystickHandlingFollowsTheTwoOptions) {
    ScopedGame game;
    struct Case {
        bool axes, buttons, on;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        game->m_EnableDirectInputAxes = c.axes;
        game->m_EnableDirectInputButtons = c.buttons;
        game->SetJoystickHandling();
        EXPECT_EQ(platform::WindowJoystickEventsEnabled(), c.on);
    }
    // The switch is global to the process, so it is left on for the tests that follow.
    platform::SetWindowJoystickEvents(true);
}

TEST_F(RumbleTest, PresetsStartTheirMotor) {
    struct Case {
        int preset;
        uint16_t strong, weak;
        uint16_t strongLater, weakLater;  // 150 ms on
    };
    // Presets 1 and 3 last 0.15 s and are over at the second reading. Presets 2 and 4 last 0.25 s
    // and fade evenly: with 100 of 250 ms left, 60000 * 0.4 = 24000. Presets 0 and 5 start
    // nothing.
    const Case cases[] = {{1, 60000, 0, 0, 0},     {2, 60000, 0, 24000, 0}, {3, 0, 60000, 0, 0},
                          {4, 0, 60000, 0, 24000}, {0, 0, 0, 0, 0},         {5, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        m_Game->RumblePreset(1, c.preset);
        EXPECT_EQ(Motors(), (Writes{{0, 0, 0}, {1, c.strong, c.weak}})) << c.preset;
        m_Clock.AdvanceMs(150);
        EXPECT_EQ(Motors(), (Writes{{0, 0, 0}, {1, c.strongLater, c.weakLater}})) << c.preset;
        m_Clock.AdvanceMs(1000);
    }
    m_Game->RumblePreset(2, 1);  // not connected
    m_Game->RumblePreset(-3, 1);
    EXPECT_EQ(Motors(), (Writes{{0, 0, 0}, {1, 0, 0}}));
}

TEST_F(RumbleTest, BeatRumbleOncePerCrossingWhileAPadIsInUse) {
    m_Game->m_OnBeatVibrations = 3;  // weak, 0.15 s
    const Writes none = {{0, 0, 0}, {1, 0, 0}};
    const Writes beat = {{0, 0, 60000}, {1, 0, 0}};
    // Without a song a beat is a second.
    EXPECT_EQ(RumbleAt(22050), none);        // 0.5 s: still beat 0
    // The range runs from 22050 to 176400 samples. However many beats it crosses, the pad gets one
    // rumble at the normal strength.
    EXPECT_EQ(RumbleAt(4 * 44100), beat);    // beats 1, 2, 3 and 4 crossed at once
    EXPECT_EQ(RumbleAt(4 * 44100 + 10), none);
    m_Game->m_LastInputDevice = 0;  // the keyboard
    EXPECT_EQ(RumbleAt(6 * 44100), none);
    m_Game->m_VibrateWhenUsingKeyboard = true;
    EXPECT_EQ(RumbleAt(7 * 44100), beat);
    EXPECT_EQ(RumbleAt(101 * 44100), none);  // past the song end
    // Two players: the second player's pad too.
    m_Game->m_NumPlayers = 2;
    // The song end moves out to 200 s, or the check at 103 s would be refused like the one at 101
    // s.
    m_Game->m_SongEndSample = 200 * 44100;
    EXPECT_EQ(RumbleAt(103 * 44100), (Writes{{0, 0, 60000}, {1, 0, 60000}}));
    EXPECT_EQ(m_Game->m_LastRumbleSongTime, 103 * 44100);
}

TEST_F(RumbleTest, NoteRumbleForCommandsWithNotesInTheRange) {
    Song song;
    auto add = [&](int player, int64_t time, int notes) {
        auto command = std::make_unique<SongCommand>(time, Position{});
        // Only the count is set and no notes are added, so the rumble must go by m_NoteCount.
        command->m_NoteCount = notes;
        song.m_PlayerCommands[player].push_back(std::move(command));
    };
    add(0, 1000, 1);
    add(0, 2000, 0);  // every note taken out of play
    add(1, 3000, 2);
    t_CurrentSong = &song;
    m_Game->m_OnNoteVibrations = 2;  // strong, 0.25 s
    m_Game->m_NumPlayers = 2;
    // Sends the second player's rumble to pad 1, so the pad that moves tells whose command was
    // met.
    m_Game->m_SecondPlayerDeviceIndex = 1;
    const Writes none = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(RumbleAt(999), none);
    EXPECT_EQ(RumbleAt(1000), (Writes{{0, 60000, 0}, {1, 0, 0}}));
    // Both ends are included, so a command on the boundary is met again.
    EXPECT_EQ(RumbleAt(1001), (Writes{{0, 60000, 0}, {1, 0, 0}}));
    // The range from 1001 to 2500 holds just the command at 2000, whose count is 0.
    EXPECT_EQ(RumbleAt(2500), none);
    EXPECT_EQ(RumbleAt(3000), (Writes{{0, 0, 0}, {1, 60000, 0}}));
    EXPECT_EQ(RumbleAt(3000), (Writes{{0, 0, 0}, {1, 60000, 0}}));  // the same time again: [3000, 3000]
}
