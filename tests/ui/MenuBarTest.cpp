/*
 * Drives a menu bar with made-up key and mouse events and checks its title labels, which drop-down
 * is open, who holds the focus, which commands ran and what was spoken. BarRig builds the bar and
 * passes each frame's events to the widget on top of the focus stack, or to the bar when there is
 * none. The table test plays its cases as lists of such frames and compares the state after the
 * last one. The focus stack is global, so each case gets its own fixture and rig. The last test
 * draws the open drop-down on a second thread while the main thread switches between them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"

namespace {

// alt is the modifier state sent along with the event, not the key itself: the release of LAlt
// already carries alt false, hence AltKey(K::LAlt, false, false) in the cases.
sf::Event AltKey(sf::Keyboard::Key code, bool pressed, bool alt = true, bool ctrl = false) {
    sf::Event e = UiFixture::Key(code, pressed, ctrl);
    e.key.alt = alt;
    return e;
}

KeyBinding Binding(int key, bool ctrl = false, bool alt = false) {
    KeyBinding b;
    b.key = key;
    b.ctrl = ctrl;
    b.alt = alt;
    return b;
}

// A bar of three drop-downs of two commands each; title i spans
// x 0.2 i .. 0.2 i + 0.1 (window heights, mode 2) as if drawn.
struct BarRig {
    explicit BarRig(bool middleAvailable = true) {
        const char* names[3] = {"File", "View", "Play"};
        const sf::Keyboard::Key keys[3] = {sf::Keyboard::F, sf::Keyboard::V, sf::Keyboard::P};
        for (int m = 0; m < 3; ++m) {
            menus[m] = MakeMenu(0.018f, 2);
            for (int c = 0; c < 2; ++c) {
                // The first rows get Ctrl+1, Ctrl+2 and Ctrl+3 from left to right; the second rows
                // have no shortcut.
                const KeyBinding shortcut = c == 0 ? Binding(sf::Keyboard::Num1 + m, true) : KeyBinding{};
                // The lambda keeps this, so a rig must stay where it was built: a copy would go on
                // counting in the old one.
                commands[m][c].InitAndAdd(menus[m].get(), std::string(names[m]) + " row " + std::to_string(c), "",
                                          shortcut, [this, m, c] { ++runs[m][c]; });
            }
            // Only the middle drop-down, View, can be made unavailable; File and Play always stay
            // available.
            menus[m]->m_EntryAvailable = m != 1 || middleAvailable;
            bar.AddMenu(menus[m], names[m], Binding(keys[m], false, true));
            bar.DropDown(static_cast<size_t>(m)).m_BarItem->SetRect({0.2f * static_cast<float>(m), 0.0f, 0.1f, 0.02f}, 2);
        }
    }
    // One main-loop frame: the modal widget takes the input, else the bar.
    void Frame(UiFixture& f, std::vector<sf::Event> events) {
        // The receiver is chosen once per frame, before any event is handled. Alt and F in one
        // frame both go to the bar, although the F opens a drop-down; only the next frame reaches
        // that menu.
        f.game->m_FrameEvents = std::move(events);
        if (UIBase* modal = GetModalFocus())
            modal->HandleInput();
        else
            bar.HandleInput();
    }
    // The cast is unchecked, and the bar itself can be on top of the stack. Call this only while a
    // drop-down is open.
    Menu* Top() const { return static_cast<Menu*>(GetModalFocus()); }

    MenuBar bar;
    std::shared_ptr<Menu> menus[3];
    MenuCommand commands[3][2];
    int runs[3][2] = {};
};

// Window pixels of a point given in window heights (mode 2) on the 1280 x 720 fixture.
void PointAt(UiFixture& f, float x, float y) {
    // Heights times 720 plus a left margin of 64 pixels: the point 0.05, 0.01 becomes pixel 100,
    // 7, inside the File title, which spans 64 to 136.
    f.mouse.x = 64 + static_cast<int>(x * 720.0f);
    f.mouse.y = static_cast<int>(y * 720.0f);
}

}  // namespace

TEST(MenuBars, TitlesShowTheirAccessLetter) {
    struct Case {
        const char* name;
        int key;
        bool alt;
        const char* label;
    };
    const Case cases[] = {
        {"File", sf::Keyboard::F, true, "[F]ile"},
        {"Autoplay", sf::Keyboard::P, true, "Auto[p]lay"},
        {"View", sf::Keyboard::Q, true, "View [Q]"},
        {"Help", sf::Keyboard::F1, false, "Help"},
        {"Tools", -1, false, "Tools"},
        {"Camera", sf::Keyboard::Space, true, "Camera [ ]"},
    };
    // With Alt, the access letter is bracketed where it occurs in the name, keeping the name's own
    // case, or appended when it does not occur: P gives Auto[p]lay, Q gives View [Q]. Without Alt
    // the label is the plain name. The narration label never has brackets, so they are not read
    // out.
    for (const Case& c : cases) {
        UiFixture f;
        MenuBar bar;
        bar.AddMenu(MakeMenu(0.018f, 2), c.name, Binding(c.key, false, c.alt));
        EXPECT_EQ(bar.DropDown(0).m_Label, c.label) << c.name;
        EXPECT_EQ(bar.DropDown(0).m_BarItem->m_Text, c.label) << c.name;
        EXPECT_EQ(bar.DropDown(0).m_BarItem->m_NarrationLabel, c.name) << c.name;
    }
}

TEST(MenuBars, KeysClicksAndUnavailableDropDowns) {
    using K = sf::Keyboard;
    struct Step {
        std::vector<sf::Event> events;
        float mouseX, mouseY;  // window heights
    };
    struct Case {
        const char* name;
        bool middleAvailable;
        std::vector<Step> steps;
        int open;           // open drop-down afterwards, -1 none
        bool barFocused;    // the bar is the top of the focus stack
        // A drop-down opened by click or Alt and letter stands alone on the stack, 1. One opened
        // with Return from the focused bar lies on top of it, 2.
        size_t stackSize;
        int runs00;         // runs of File's first row (Ctrl+1)
        const char* lastSpoken;  // null: not checked
    };
    // A click needs both events; the cases send them in the same frame at one pointer position.
    const sf::Event press = UiFixture::Mouse(true), release = UiFixture::Mouse(false);
    const Case cases[] = {
        {"alt alone focuses the bar",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f}},
         -1, true, 1, 0, "horizontal menu with 3 items, selected File, Alt F. "},
        {"alt again leaves it",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f},
          {{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f}},
         -1, false, 0, 0, "exited menu\n"},
        {"alt with a key between does nothing on release",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::Z, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f}},
         -1, false, 0, 0, nullptr},
        {"alt+v opens view, right opens play, escape goes back to the bar",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::V, true)}, 1.5f, 0.5f},
          {{UiFixture::Key(K::Right)}, 1.5f, 0.5f},
          {{UiFixture::Key(K::Escape)}, 1.5f, 0.5f}},
         -1, true, 1, 0, "horizontal menu with 3 items, selected Play, Alt P. "},
        {"escape on the focused bar leaves it",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f},
          {{UiFixture::Key(K::Escape)}, 1.5f, 0.5f}},
         -1, false, 0, 0, "exited menu\n"},
        {"return on the focused bar opens the selected drop-down",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f},
          {{UiFixture::Key(K::Right), UiFixture::Key(K::Return)}, 1.5f, 0.5f}},
         1, false, 2, 0, nullptr},
        {"a click on a title opens it", true, {{{press, release}, 0.05f, 0.01f}}, 0, false, 1, 0, nullptr},
        {"a click on the open title closes it",
         true,
         {{{press, release}, 0.05f, 0.01f}, {{press, release}, 0.05f, 0.01f}},
         -1, false, 0, 0, nullptr},
        {"a click on another title switches",
         true,
         {{{press, release}, 0.05f, 0.01f}, {{press, release}, 0.45f, 0.01f}},
         2, false, 1, 0, nullptr},
        {"a click below the bar outside the panel closes all",
         true,
         {{{press, release}, 0.05f, 0.01f}, {{press, release}, 0.9f, 0.3f}},
         -1, false, 0, 0, nullptr},
        {"a click inside the panel keeps it open",
         true,
         {{{press, release}, 0.05f, 0.01f}, {{press, release}, 0.3f, 0.03f}},
         0, false, 1, 0, nullptr},
        {"right skips an unavailable drop-down",
         false,
         {{{AltKey(K::LAlt, true), AltKey(K::F, true)}, 1.5f, 0.5f}, {{UiFixture::Key(K::Right)}, 1.5f, 0.5f}},
         2, false, 1, 0, nullptr},
        {"an unavailable drop-down's access key does nothing",
         false,
         {{{AltKey(K::LAlt, true), AltKey(K::V, true)}, 1.5f, 0.5f}},
         -1, false, 0, 0, nullptr},
        {"an unavailable drop-down's title takes no click",
         false,
         {{{press, release}, 0.25f, 0.01f}},
         -1, false, 0, 0, nullptr},
        {"the bar counts only available titles",
         false,
         {{{AltKey(K::LAlt, true), AltKey(K::LAlt, false, false)}, 1.5f, 0.5f}},
         -1, true, 1, 0, "horizontal menu with 2 items, selected File, Alt F. "},
        {"a closed drop-down's shortcut runs",
         true,
         {{{UiFixture::Key(K::Num1, true, true)}, 1.5f, 0.5f}},
         -1, false, 0, 1, nullptr},
        {"an open drop-down's shortcut is left to the bar",
         true,
         {{{AltKey(K::LAlt, true), AltKey(K::F, true)}, 1.5f, 0.5f},
          {{UiFixture::Key(K::Num1, true, true)}, 1.5f, 0.5f}},
         0, false, 1, 0, nullptr},
    };
    for (const Case& c : cases) {
        UiFixture f;
        BarRig rig(c.middleAvailable);
        for (const Step& step : c.steps) {
            PointAt(f, step.mouseX, step.mouseY);
            rig.Frame(f, step.events);
        }
        EXPECT_EQ(rig.bar.OpenIndex(), c.open) << c.name;
        // Checks the closed menus too: at most one may be enabled, and with c.open at -1 none.
        for (int m = 0; m < 3; ++m) EXPECT_EQ(rig.menus[m]->m_Enabled, m == c.open) << c.name << " menu " << m;
        EXPECT_EQ(rig.bar.HasFocus(), c.barFocused) << c.name;
        EXPECT_EQ(g_ModalFocusStack.size(), c.stackSize) << c.name;
        if (c.open >= 0) {
            EXPECT_EQ(rig.Top(), rig.menus[c.open].get()) << c.name;
        }
        // Stays 0 in the last case: the open drop-down takes that frame's Ctrl+1 without running
        // the row, and Frame() does not offer it to the bar as well.
        EXPECT_EQ(rig.runs[0][0], c.runs00) << c.name;
        const std::vector<std::string> spoken = f.Spoken();
        if (c.lastSpoken) EXPECT_EQ(spoken.empty() ? std::string() : spoken.back(), c.lastSpoken) << c.name;
    }
}

TEST(MenuBars, OpeningADropDownSpeaksItsNameAndMenuAsOneLine) {
    UiFixture f;
    BarRig rig;
    rig.Frame(f, {AltKey(sf::Keyboard::LAlt, true), AltKey(sf::Keyboard::F, true)});
    const std::vector<std::string> spoken = f.Spoken();
    // Stops here if too little was spoken; size() - 2 is unsigned and would wrap round to a huge
    // index.
    ASSERT_GE(spoken.size(), 2u);
    EXPECT_EQ(spoken[spoken.size() - 2], "...");
    EXPECT_EQ(spoken.back(),
              "File menu. vertical menu with 2 items, selected File row 0 button. Ctrl 1, press the A button to "
              "activate\n");
    // Return in the open drop-down runs its selected row.
    rig.Frame(f, {UiFixture::Key(sf::Keyboard::Return)});
    EXPECT_EQ(rig.runs[0][0], 1);
}

TEST(MenuBars, TheRenderThreadDrawsTheOpenDropDownWhileTheMainThreadOpensAndClosesThem) {
    // The editor's bar draws the open drop-down's rows on the render thread (as
    // MenuBar::Draw does, without the window's shapes), each row asking whether
    // its drop-down is shown, while keys and clicks open and close the
    // drop-downs on the main thread.
    UiFixture f;
    BarRig rig;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render([&] {
        // Goes on for at least 20 frames even if the main thread is finished first. stop is set
        // after the last OpenMenu(2), so frames drawn after it find that drop-down open.
        while (!stop.load() || frames.load() < 20) {
            // Read once into a local, so the test and the index use the same value. The main
            // thread may close the menu before DrawAt() runs; the rig still owns it, so the
            // pointer stays valid.
            const int open = rig.bar.OpenIndex();
            if (open >= 0) rig.menus[open]->DrawAt(0.0f, 0.018f);
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        rig.bar.OpenMenu(i % 3);
        rig.bar.OpenMenu(-1);
    }
    rig.bar.OpenMenu(2);
    stop = true;
    // Join before checking. No ASSERT may stand between the thread's start and this line: it would
    // return early and destroy a thread still joinable, which ends the program.
    render.join();
    EXPECT_GE(frames.load(), 20);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(rig.menus[m]->m_Enabled, m == 2) << m;
    EXPECT_EQ(rig.Top(), rig.menus[2].get());
}
