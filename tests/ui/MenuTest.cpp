/*
 * Checks how a menu selects, draws and runs its rows. The input tests build a UiFixture, which
 * holds the game, the mouse position and a recording narrator, write made-up key or pad events
 * into the game's frame lists and call HandleInput once for each such frame. Results are read back
 * from the selected index, from what the rows recorded and from the counters kept by the fixture
 * and by ProbeMenu. Table cases get a new fixture and menu each, so no selection or count carries
 * over from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "UiTestSupport.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/MenuItem.h"

namespace {

// A row that remembers the keys and pad buttons it was given.
class ProbeRow : public MenuItem {
public:
    bool OnKeyPressed(int key) override {
        keys.push_back(key);
        return false;
    }
    bool OnAction(const ControllerEvent& event) override {
        buttons.push_back(event.button);
        // The hook runs after the press is recorded, so a press that hides the menu still shows up
        // in buttons.
        if (onAction) onAction();
        return true;
    }
    std::vector<int> keys;
    std::vector<int> buttons;
    std::function<void()> onAction;
};

// Each state other than kOk breaks exactly one condition: kDisabled sets m_Disabled, kInactive
// clears m_Active and kHidden clears m_Enabled.
enum RowState { kOk, kDisabled, kInactive, kHidden };

// A menu of ProbeRows with two separate notification counters. The menu is handed raw row
// pointers, the address of callbacks and a lambda holding this, so a ProbeMenu must stay at one
// address while its menu is in use.
struct ProbeMenu {
    explicit ProbeMenu(const std::vector<RowState>& states) {
        for (RowState s : states) {
            auto row = std::make_unique<ProbeRow>();
            row->Init(&menu, "ROW", "", nullptr, nullptr);
            row->m_Disabled = s == kDisabled;
            row->m_Active = s != kInactive;
            row->m_Enabled = s != kHidden;
            menu.AddItem(row.get());
            // Growing the vector moves only the unique_ptrs; the rows themselves stay put, so the
            // pointer given to the menu above remains valid.
            rows.push_back(std::move(row));
        }
        // This lambda captures nothing and reaches its counter through the context pointer, while
        // the listener captures this. Separate counters show that both routes are called.
        menu.m_SelectionCallback = [](void* context, int) { ++*static_cast<int*>(context); };
        menu.m_SelectionCallbackContext = &callbacks;
        menu.m_SelectionListener = [this](Menu*) { ++listenerCalls; };
    }
    Menu menu{0.04f, 2};
    std::vector<std::unique_ptr<ProbeRow>> rows;
    int callbacks = 0;
    int listenerCalls = 0;
};

}  // namespace

// In the first skipping case Down from row 0 passes rows 1 and 2 and stops at 3. In the wrapping
// case Up from row 0 comes round to row 3, which is inactive, and stops at 2. A move key in a menu
// with rows notifies once even if the selection cannot change; an empty menu notifies nobody.
TEST(Menus, KeyNavigationSkipsWhatCannotBeSelected) {
    struct Case {
        const char* name;
        std::vector<RowState> rows;
        int start;
        sf::Keyboard::Key key;
        int selected;  // -1: no row
        int notifications;
    };
    const Case cases[] = {
        {"empty menu", {}, 0, sf::Keyboard::Down, -1, 0},
        {"one row stays", {kOk}, 0, sf::Keyboard::Down, 0, 1},
        {"down skips greyed and inactive", {kOk, kDisabled, kInactive, kOk}, 0, sf::Keyboard::Down, 3, 1},
        {"down skips hidden", {kOk, kHidden, kOk}, 0, sf::Keyboard::S, 2, 1},
        {"up wraps and skips", {kOk, kDisabled, kOk, kInactive}, 0, sf::Keyboard::Up, 2, 1},
        {"nothing selectable anywhere", {kDisabled, kDisabled}, -1, sf::Keyboard::Down, -1, 1},
        {"a key that does not move", {kOk, kOk}, 0, sf::Keyboard::Return, 0, 0},
    };
    for (const Case& c : cases) {
        UiFixture f;
        ProbeMenu m(c.rows);
        // Written straight to the field, so choosing the start adds nothing to the counters. -1
        // starts with no row selected.
        m.menu.m_SelectedIndex = c.start;
        f.game->m_FrameEvents = {UiFixture::Key(c.key)};
        m.menu.HandleInput();
        MenuItem* selected = m.menu.GetSelectedItem();
        EXPECT_EQ(selected ? selected->m_Index : -1, c.selected) << c.name;
        EXPECT_EQ(f.CursorMoves(), c.notifications) << c.name;
        EXPECT_EQ(m.callbacks, c.notifications) << c.name;
        EXPECT_EQ(m.listenerCalls, c.notifications) << c.name;
        // With no row selected there is nothing to read out: the two greyed rows give one cursor
        // move but no narration request.
        EXPECT_EQ(f.narrator.requests.size(), selected ? static_cast<size_t>(c.notifications) : 0u) << c.name;
        // The row the move reached gets the navigation key as well.
        if (selected) {
            EXPECT_EQ(m.rows[static_cast<size_t>(c.selected)]->keys, std::vector<int>{c.key}) << c.name;
        }
    }
}

TEST(Menus, EveryPadActionOfAFrameAndPadNavigation) {
    UiFixture f;
    ProbeMenu m({kOk, kOk});
    // A long frame merges nothing: every press acts, in order.
    f.game->m_FrameControllerEvents = {{0, 0, 9}, {0, 0, 2}, {0, 0, 3}};
    m.menu.HandleInput();
    // Button 9 moved the selection from row 0 to row 1 in the middle of the frame, so the 2 and 3
    // behind it reach row 1, and the 9 itself is not passed to that row.
    EXPECT_EQ(m.menu.m_SelectedIndex, 1);
    EXPECT_EQ(m.rows[1]->buttons, (std::vector<int>{2, 3}));
    // Releases are not actions.
    f.game->m_FrameControllerEvents = {{0, 1, 3}, {0, 0, 3}};
    m.menu.HandleInput();
    EXPECT_EQ(m.rows[1]->buttons, (std::vector<int>{2, 3, 3}));
    // An action that hides the menu takes the rest of the frame's presses away from it.
    m.rows[1]->buttons.clear();
    m.rows[1]->onAction = [&] { m.menu.m_Enabled = false; };
    f.game->m_FrameControllerEvents = {{0, 0, 2}, {0, 0, 3}};
    m.menu.HandleInput();
    EXPECT_EQ(m.rows[1]->buttons, std::vector<int>{2});
}

TEST(Menus, DrawingColoursRowsAndHiddenRowsTakeNoSpace) {
    UiFixture f;
    ProbeMenu m({kOk, kHidden, kDisabled, kOk});
    m.rows[1]->m_SpaceBefore = 0.1f;
    // No drawn row ends up at this height, so finding it unchanged afterwards shows that the
    // hidden row was never placed.
    m.rows[1]->m_RowY = -1.0f;
    m.rows[3]->m_GapAfter = true;
    m.menu.DrawAt(0.5f, 0.2f);
    const float lh = 0.04f;
    struct Row {
        size_t index;
        sf::Uint8 alpha;
        float y;
    };
    // A drawn row pushes the next one down by 1.5 * lh = 0.06. Hidden row 1 adds no such step, but
    // its m_SpaceBefore of 0.1 still counts, so row 2 lies at 0.2 + 0.06 + 0.1 = 0.36 and row 3 at
    // 0.42. The alphas differ by state: 255 for the selected row, 68 for the greyed one, 119 for a
    // plain one.
    for (const Row& r : {Row{0, 255, 0.2f}, Row{2, 68, 0.2f + 1.5f * lh + 0.1f}, Row{3, 119, 0.2f + 3.0f * lh + 0.1f}}) {
        EXPECT_EQ(m.rows[r.index]->m_LabelText.m_FillColor.a, r.alpha) << r.index;
        EXPECT_FLOAT_EQ(m.rows[r.index]->m_RowY, r.y) << r.index;
    }
    EXPECT_FLOAT_EQ(m.rows[1]->m_RowY, -1.0f);
    EXPECT_TRUE(m.menu.m_DrawnSinceSelection);
}

TEST(Menus, HoverSelectsOnlySelectableRows) {
    struct Case {
        RowState state;
        int selected;
    };
    for (const Case& c : {Case{kOk, 1}, Case{kDisabled, 0}, Case{kInactive, 0}}) {
        UiFixture f;
        ProbeMenu m({kOk, c.state});
        m.rows[1]->SetRect({0, 100, 200, 20}, 0);
        f.mouse.x = 50;
        f.mouse.y = 110;
        m.menu.HandleInput();
        EXPECT_EQ(m.menu.m_SelectedIndex, c.selected) << c.state;
        // The expected index doubles as the expected number of cursor moves: reaching row 1 takes
        // one, staying on row 0 takes none.
        EXPECT_EQ(f.CursorMoves(), c.selected) << c.state;
    }
}

TEST(Menus, SpokenLabelsDropATrailingEllipsis) {
    struct Case {
        const char* label;
        const char* spoken;
    };
    // A label made up of nothing but the dots keeps them, since dropping them would leave no name
    // to speak. The [confirmbutton] placeholder is still unexpanded in this text.
    for (const Case& c : {Case{"KEYBOARD...", "KEYBOARD button, press [confirmbutton] to activate"},
                          Case{"...", "... button, press [confirmbutton] to activate"},
                          Case{"START", "START button, press [confirmbutton] to activate"}}) {
        UiFixture f;
        Menu menu(0.04f, 2);
        MenuCommand command;
        command.InitAndAdd(&menu, c.label, "", KeyBinding{}, nullptr);
        EXPECT_EQ(command.GetNarrationText(), c.spoken);
        // Only the spoken text is shortened; the drawn label keeps its dots.
        EXPECT_EQ(command.m_LabelText.m_String, c.label);
    }
}

// The second flag of these bindings asks for Ctrl, and an extra Shift is as much a mismatch as a
// missing Ctrl. LShift as the shortcut itself differs: its event carries the Shift flag although
// the binding asks for no modifier, and the command still runs.
TEST(Menus, ShortcutsMatchTheirModifiersExactly) {
    struct Case {
        const char* name;
        KeyBinding shortcut;
        sf::Event event;
        bool runs;
    };
    const Case cases[] = {
        {"Ctrl+S", {sf::Keyboard::S, false, true, false}, UiFixture::Key(sf::Keyboard::S, true, true), true},
        {"Ctrl+Shift+S", {sf::Keyboard::S, false, true, false}, UiFixture::Key(sf::Keyboard::S, true, true, true),
         false},
        {"S alone", {sf::Keyboard::S, false, true, false}, UiFixture::Key(sf::Keyboard::S), false},
        {"a release", {sf::Keyboard::S, false, true, false}, UiFixture::Key(sf::Keyboard::S, false, true), false},
        {"LShift", {sf::Keyboard::LShift, false, false, false},
         UiFixture::Key(sf::Keyboard::LShift, true, false, true), true},
    };
    for (const Case& c : cases) {
        UiFixture f;
        Menu menu(0.04f, 2);
        int runs = 0;
        MenuCommand command;
        command.InitAndAdd(&menu, "SAVE", "", c.shortcut, [&runs] { ++runs; });
        f.game->m_FrameEvents = {c.event};
        menu.HandleInput();
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.name;
    }
}

// A click is marked as handled even on a greyed row, where nothing runs, while Return runs the
// command and leaves its event unmarked.
TEST(Menus, CommandsRunOnReturnPadAAndClick) {
    struct Case {
        const char* name;
        bool disabled;
        std::vector<sf::Event> events;
        std::vector<ControllerEvent> pads;
        int runs;
        bool consumed;
    };
    const Case cases[] = {
        {"Return", false, {UiFixture::Key(sf::Keyboard::Return)}, {}, 1, false},
        {"pad A", false, {}, {{0, 0, 2}}, 1, false},
        {"click", false, {UiFixture::Mouse(true), UiFixture::Mouse(false)}, {}, 1, true},
        {"click on a greyed row", true, {UiFixture::Mouse(true), UiFixture::Mouse(false)}, {}, 0, true},
        // Greyed after it was selected: still selected, but it must not run.
        {"Return on a greyed row", true, {UiFixture::Key(sf::Keyboard::Return)}, {}, 0, false},
        {"pad A on a greyed row", true, {}, {{0, 0, 2}}, 0, false},
    };
    for (const Case& c : cases) {
        UiFixture f;
        Menu menu(0.04f, 2);
        int runs = 0;
        MenuCommand command;
        command.InitAndAdd(&menu, "GO", "", KeyBinding{}, [&runs] { ++runs; });
        menu.m_SelectedIndex = 0;
        command.m_Disabled = c.disabled;
        command.SetRect({0, 0, 100, 100}, 0);
        f.mouse.x = f.mouse.y = 10;
        f.game->m_FrameEvents = c.events;
        f.game->m_FrameControllerEvents = c.pads;
        menu.HandleInput();
        EXPECT_EQ(runs, c.runs) << c.name;
        // Handled events are marked in place by a changed type, so the game's own list is checked
        // and not the untouched c.events. The pad cases have no window events, so for them this
        // loop checks nothing.
        for (const sf::Event& e : f.game->m_FrameEvents) {
            EXPECT_EQ(static_cast<int>(e.type) == HandledEventType, c.consumed) << c.name;
        }
    }
}
