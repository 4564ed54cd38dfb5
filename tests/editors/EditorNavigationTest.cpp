/*
 * Tests how the editor turns keys, wheel, mouse buttons and drags into cursor, column, zoom and
 * song movement, along with the grid, time scale and published globals beneath them. Input events
 * go through HandleEvents, while a held button takes effect in Update, which reads the mouse
 * globals. Much of this state is global, so each row builds a new EditorRig, whose constructor
 * puts the globals back to known values. Rows that set nothing themselves depend on those
 * defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "EditorTestRig.h"
#include "platform/Time.h"

namespace {

using R = EditorRig;
using K = sf::Keyboard;

// The modifiers of the frame are passed apart from those inside a key event, so a row with a held
// key sets both. Wheel and button events carry none and rely on these arguments alone. The current
// song position goes along as the time of the frame.
void Send(EditorRig& rig, std::vector<sf::Event> events, bool shift = false, bool ctrl = false, bool alt = false) {
    rig.editor->HandleEvents(events, shift, ctrl, alt, rig.game->m_SongSamplePosition.load());
}

// Turns the song's sample position into beats, so that a seek can be compared with the cursor.
float SongBeat(EditorRig& rig) { return static_cast<float>(rig.song->SamplesToPosition(rig.game->m_SongSamplePosition.load())); }

}  // namespace

TEST(EditorNavigation, KeysWheelAndButtons) {
    // act prepares the rig and sends the input, check looks at the outcome. Both take the rig, so
    // a check can send more input and test a second step.
    struct Case {
        const char* what;
        float bpm;
        std::function<void(EditorRig&)> act;
        std::function<void(EditorRig&)> check;
    };
    // The rig's defaults behind these rows are grid 1/2, zooms 40 and 150, mode 1, and cursor and
    // song at beat 0. PageUp depends on the tempo: 4 beats at 128 BPM last 1.875 seconds, 2 beats
    // at 60 BPM last 2 seconds.
    const std::vector<Case> cases = {
        {"Ctrl+wheel at zoom 2 stops at 2", 120.0f,
         [](R& r) { g_EditorZoom[0] = 2.0f, Send(r, {R::Wheel(1)}, false, true); },
         [](R&) { EXPECT_FLOAT_EQ(g_EditorZoom[0], 2.0f); }},
        {"Ctrl+wheel at 1000 moves about 52", 120.0f,
         [](R& r) { r.editor->is3D = true, g_UseGameCamera = true, g_EditorZoom[1] = 1000.0f, Send(r, {R::Wheel(1)}, false, true); },
         [](R&) { EXPECT_NEAR(g_EditorZoom[1], 1000.0f - 51.76f, 0.01f); EXPECT_FALSE(g_UseGameCamera.load()); }},
        {"a notch at grid 1/4 scrolls two grid steps", 120.0f,
         [](R& r) { g_EditorGrid = Position(0.25f), Send(r, {R::Wheel(1)}); },
         [](R& r) { EXPECT_FLOAT_EQ(SongBeat(r), 0.5f); EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.5f); EXPECT_EQ(r.editor->cursorAnnouncements, 1); }},
        {"with shift a notch is 0.05 beats", 120.0f,
         [](R& r) { g_EditorGrid = Position(0.25f), Send(r, {R::Wheel(1)}, true); },
         [](R& r) { EXPECT_NEAR(SongBeat(r), 0.05f, 0.0001f); }},
        {"Right on column 15 wraps to 0", 120.0f,
         [](R& r) { r.Columns(15, 15), Send(r, {R::Key(K::Right)}); },
         [](R& r) { EXPECT_EQ(r.editor->m_SelectedColumn[1].load(), 0); EXPECT_EQ(r.editor->m_AnchorColumn[1].load(), 0); }},
        {"Shift+Right keeps the anchor column", 120.0f,
         [](R& r) { r.Columns(15, 15), Send(r, {R::Key(K::Right, true)}, true); },
         [](R& r) {
             // The selected column wraps past the last of 16 while the anchor stays, so the spoken
             // range runs from anchor to selection, 15 to 0.
             EXPECT_EQ(r.editor->m_SelectedColumn[1].load(), 0); EXPECT_EQ(r.editor->m_AnchorColumn[1].load(), 15);
             EXPECT_EQ(r.Spoken().back(), "parameters 15 to 0 \n");
         }},
        {"3 gives a third, spoken", 120.0f, [](R& r) { r.Select(0.4f, 0.4f), Send(r, {R::Key(K::Num3)}); },
         [](R& r) {
             EXPECT_EQ(g_EditorGrid.denominator, 3); EXPECT_EQ(r.Spoken().back(), " 1/3");
             // 0.4 is 1.2 thirds and snaps to one third. Cursor and anchor were equal, so they
             // move together; the next row has them apart and neither grid nor snap may move the
             // cursor.
             EXPECT_NEAR(g_EditorCursor.value, 1.0f / 3.0f, 1e-5f); EXPECT_EQ(g_EditorAnchor, g_EditorCursor);
         }},
        {"Shift+3 a sixth; a selection is not snapped", 120.0f,
         [](R& r) { r.Select(0.4f, 2.0f), Send(r, {R::Key(K::Num3, true)}, true); },
         [](R& r) { EXPECT_EQ(g_EditorGrid.denominator, 6); EXPECT_FLOAT_EQ(g_EditorCursor.value, Position(0.4f).value); }},
        {"PageUp is 4 beats at 128 BPM", 128.0f, [](R& r) { Send(r, {R::Key(K::PageUp)}); },
         [](R& r) { EXPECT_FLOAT_EQ(g_EditorCursor.value, 4.0f); EXPECT_NEAR(SongBeat(r), 4.0f, 1e-3f); }},
        {"PageUp is 2 beats at 60 BPM", 60.0f, [](R& r) { Send(r, {R::Key(K::PageUp)}); },
         [](R& r) { EXPECT_FLOAT_EQ(g_EditorCursor.value, 2.0f); EXPECT_NEAR(SongBeat(r), 2.0f, 1e-3f); }},
        {"Up eight times at grid 1/2 reaches beat 4, the song along", 120.0f,
         [](R& r) { for (int i = 0; i < 8; ++i) Send(r, {R::Key(K::Up)}); },
         [](R& r) {
             EXPECT_FLOAT_EQ(g_EditorCursor.value, 4.0f); EXPECT_NEAR(SongBeat(r), 4.0f, 1e-3f);
             // One announcement for each of the eight presses.
             EXPECT_EQ(r.editor->cursorAnnouncements, 8);
         }},
        {"Ctrl+Down half a step; Shift keeps the anchor", 120.0f,
         [](R& r) { r.Select(2.0f, 2.0f), Send(r, {R::Key(K::Down, true, true)}, true, true); },
         [](R& r) { EXPECT_FLOAT_EQ(g_EditorCursor.value, 1.75f); EXPECT_FLOAT_EQ(g_EditorAnchor.value, 2.0f); }},
        {"End and Home", 120.0f, [](R& r) { Send(r, {R::Key(K::End)}); },
         [](R& r) {
             // Beat 64 is where the rig puts the end of the song.
             EXPECT_FLOAT_EQ(g_EditorCursor.value, 64.0f);
             Send(r, {R::Key(K::Home)});
             EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.0f); EXPECT_EQ(r.game->m_SongSamplePosition.load(), 0);
         }},
        {"Left and Right mark the song's commands for regeneration", 120.0f,
         [](R& r) { r.song->m_CommandsDirty = false, Send(r, {R::Key(K::Left)}); },
         [](R& r) {
             EXPECT_TRUE(r.song->m_CommandsDirty);
             // The flag is cleared again first, so that a mark left by the Left key cannot hide
             // what Ctrl+Right does.
             r.song->m_CommandsDirty = false, Send(r, {R::Key(K::Right, false, true)}, false, true);
             EXPECT_FALSE(r.song->m_CommandsDirty) << "Ctrl+Right is not a column step";
             // Left went from column 0 round to 15, and Ctrl+Right left it there.
             EXPECT_EQ(r.editor->m_SelectedColumn[1].load(), 15);
         }},
        {"Alt+Down hands the jump the frame's modifier record", 120.0f,
         [](R& r) { Send(r, {R::Key(K::Down, true, false, true)}, true, false, true); },
         [](R& r) {
             // An assertion rather than an expectation, because the next line reads the first
             // element.
             ASSERT_EQ(r.editor->jumpModifiers.size(), 1u);
             const Modifiers m = r.editor->jumpModifiers[0];
             // The order here is ctrl, alt, shift, while Send takes shift, ctrl, alt.
             EXPECT_EQ(std::make_tuple(m.ctrl, m.alt, m.shift), std::make_tuple(false, true, true));
         }},
        {"Alt+Up in mode 0 does nothing", 120.0f,
         [](R& r) { r.editor->m_EditorMode = 0, r.Set(0, 3.0f, 1.0f), r.Select(1.0f, 1.0f), Send(r, {R::Key(K::Up, false, false, true)}, false, false, true); },
         [](R& r) { EXPECT_FLOAT_EQ(g_EditorCursor.value, 1.0f); EXPECT_EQ(r.editor->cursorAnnouncements, 0); }},
        {"a left press in the panel picks time and column", 120.0f,
         [](R& r) { g_EditorZoom[0] = 2.0f, Send(r, {R::Button(sf::Mouse::Left, 3 * 26 + 5, 0)}); },
         [](R& r) {
             // At zoom 2 the time scale is 1, and one second at 120 BPM is 2 beats.
             EXPECT_FLOAT_EQ(g_EditorCursor.value, 2.0f) << "one second above the now line at zoom 2";
             // Columns are 26 pixels wide, so x = 3 * 26 + 5 = 83 falls in column 3.
             EXPECT_EQ(r.editor->m_SelectedColumn[1].load(), 3); EXPECT_EQ(r.editor->m_AnchorColumn[1].load(), 3);
         }},
        {"a left press right of the panel selects nothing", 120.0f,
         [](R& r) {
             Send(r, {R::Button(sf::Mouse::Left, 16 * 26 + 1, 0)});
             // 16 columns of 26 pixels end at 416, so the press at 417 is just outside. The mouse
             // then moves into the panel with the button held: a drag counts by where it began, so
             // it must select nothing either.
             g_EditorMouseHeld[0] = true, g_EditorMousePressX[0] = 16 * 26 + 1, g_EditorMouseX = 10, g_EditorMouseY = 0;
             r.editor->Update(0);
         },
         [](R& r) { EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.0f); EXPECT_EQ(r.editor->m_SelectedColumn[1].load(), 0); }},
        {"a middle drag of 100 pixels turns the first angle by 1", 120.0f,
         [](R& r) {
             Send(r, {R::Button(sf::Mouse::Middle, 100, 100)});
             g_EditorCameraAngles[0] = 5.0f;  // moved since the press: the press value counts
             // The held state is set by hand, as the event alone does not stand for a button kept
             // down. Moving 100 pixels across adds 1 to the 1.57 of the press, giving 2.57; y does
             // not change, so neither does the second angle.
             g_EditorMouseHeld[2] = true, g_EditorMousePressX[2] = 100, g_EditorMousePressY[2] = 100;
             g_EditorMouseX = 200, g_EditorMouseY = 100;
             r.editor->Update(0);
         },
         [](R&) { EXPECT_FLOAT_EQ(g_EditorCameraAngles[0], 2.57f); EXPECT_FLOAT_EQ(g_EditorCameraAngles[1], -0.61f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each row resets the globals that the row before it changed.
        EditorRig rig(3, c.bpm);
        c.act(rig);
        c.check(rig);
    }
}

TEST(EditorNavigation, NodeJumps) {
    struct Case {
        std::vector<float> nodes;
        float cursor;
        bool forward;
        float want;
    };
    // The edges matter most here: a lone node is reached from either side whatever the direction,
    // a forward jump at the last node stays there, a backward jump from before the first node goes
    // to the first, and an empty timeline leaves the cursor alone.
    const std::vector<Case> cases = {
        {{3.0f}, 8.0f, true, 3.0f},         {{3.0f}, 0.0f, false, 3.0f},       {{1.0f, 3.0f, 5.0f}, 3.0f, true, 5.0f},
        {{1.0f, 3.0f, 5.0f}, 5.0f, true, 5.0f}, {{1.0f, 3.0f, 5.0f}, 3.0f, false, 1.0f}, {{1.0f, 3.0f, 5.0f}, 4.0f, false, 3.0f},
        {{1.0f, 3.0f, 5.0f}, 0.5f, false, 1.0f}, {{1.0f, 3.0f, 5.0f}, 9.0f, false, 5.0f}, {{}, 2.0f, true, 2.0f},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        for (float p : c.nodes) rig.Set(1, p, 1.0f);
        // The nodes are in timeline 1, so that column has to be the selected one.
        rig.Columns(1, 1);
        rig.Select(c.cursor, c.cursor);
        rig.editor->HandleEvents({R::Key(c.forward ? K::Up : K::Down, false, false, true)}, false, false, true, 0);
        EXPECT_FLOAT_EQ(g_EditorCursor.value, c.want) << c.cursor << (c.forward ? " forward" : " backward");
        // Without Shift the anchor comes along, so a jump leaves no range selected.
        EXPECT_EQ(g_EditorAnchor, g_EditorCursor);
    }
}

TEST(EditorNavigation, AutoScrollStepsAreElevenMillisecondsApart) {
    platform::FakeClock clock(1000000);
    platform::ScopedClockSource installed(&clock);
    EditorRig rig;
    rig.game->m_ClockStartUs = 0;
    rig.game->m_SongSamplePosition = rig.song->PositionToSamples(8.0);
    g_EditorMouseHeld[0] = true;
    // Press and mouse both lie in the first column, and y = 3 is close to the top edge, which is
    // what makes the editor scroll.
    g_EditorMousePressX[0] = 10;
    g_EditorMouseX = 10;
    g_EditorMouseY = 3;
    std::vector<int32_t> steps;
    int64_t last = rig.game->m_SongSamplePosition.load();
    for (int i = 0; i < 60; ++i) {
        rig.editor->Update(rig.game->m_SongSamplePosition.load());
        // A scroll step is seen as a change of the song position and is stamped before the clock
        // moves on.
        if (rig.game->m_SongSamplePosition.load() != last) steps.push_back(rig.game->GetClockMilliseconds());
        last = rig.game->m_SongSamplePosition.load();
        clock.AdvanceMs(1);
    }
    // The loop covers 60 ms, which has room for 6 steps at 11 ms apart; fewer than 5 would mean
    // the scrolling stalls, and would leave the spacing check little to compare.
    ASSERT_GE(steps.size(), 5u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i] - steps[i - 1], 11);
    EXPECT_GT(SongBeat(rig), 8.0f) << "near the top the song moves forward";
}

TEST(EditorBase, GridTimeScaleAndSelection) {
    EditorRig rig;
    // The grid is 1/2 and halves round away from zero: 0.75 is 1.5 steps and goes to 2 steps, 1.0,
    // while -0.25 goes to -0.5.
    const std::vector<std::pair<float, float>> snaps = {{0.25f, 0.5f}, {-0.25f, -0.5f}, {0.75f, 1.0f}, {0.2f, 0.0f}};
    for (auto [in, out] : snaps) EXPECT_FLOAT_EQ(SnapToGrid(Position(in)).value, out) << in;
    // The scale shrinks as the zoom grows and is held at 0.1, as the equal results for 60 and 500
    // show.
    const std::vector<std::pair<float, float>> scales = {{2.0f, 1.0f}, {40.0f, 0.41034f}, {60.0f, 0.1f}, {500.0f, 0.1f}};
    for (auto [zoom, s] : scales) {
        g_EditorZoom[0] = zoom;
        EXPECT_NEAR(rig.editor->TimeScale(), s, 1e-4f) << zoom;
    }
    // 612 is 0.85 of the rig's window height of 720.
    EXPECT_FLOAT_EQ(rig.editor->NowLineY(), 612.0f);
    // The music ends at beat 10 but the song at 64, so the anchor shows that SelectAll stops at
    // the end of the music.
    rig.game->m_MusicEndSample = rig.song->PositionToSamples(10.0);
    rig.Select(3.0f, 3.0f);
    rig.editor->SelectAll();
    EXPECT_FLOAT_EQ(g_EditorAnchor.value, 10.0f);
    EXPECT_FLOAT_EQ(g_EditorCursor.value, 0.0f);
    rig.Select(0.3f, 2.0f);
    SnapCursorToGrid(false, true);
    // Grid 1/2 would have given 0.5. The expected value goes through Position as well, so the
    // check does not depend on how Position stores 0.3.
    EXPECT_FLOAT_EQ(g_EditorCursor.value, Position(0.3f).value);
    EXPECT_FLOAT_EQ(g_EditorAnchor.value, 2.0f);
    EXPECT_EQ(Position(2.5f).ToText(), "2 1/2");
    EXPECT_EQ(Position(3.0f).ToText(), "3");
    // Without a whole part the text keeps its leading space, as in the spoken " 1/3" of the grid
    // keys.
    EXPECT_EQ(Position(0.25f).ToText(), " 1/4");
}

TEST(EditorBase, PublishedGlobalsAreOneCopy) {
    EditorRig rig;
    rig.Select(5.5f, 1.0f);
    g_EditorZoom[0] = 12.0f;
    PublishEditorGlobals();
    // Changed after publishing, so a snapshot that read the live globals would show 7 instead of
    // 5.5 and 1.
    rig.Select(7.0f, 7.0f);
    const EditorGlobals g = EditorGlobalsSnapshot();
    EXPECT_FLOAT_EQ(g.cursor.value, 5.5f);
    EXPECT_FLOAT_EQ(g.anchor.value, 1.0f);
    EXPECT_FLOAT_EQ(g.zoom[0], 12.0f);
}
