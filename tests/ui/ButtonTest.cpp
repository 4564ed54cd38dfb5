// Buttons, their input prompts and the corner layout.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "ui/ButtonPrompt.h"
#include "ui/InvisibleUIButton.h"
#include "ui/UIButton.h"
#include "ui/UIButtonCornerLayout.h"

namespace {

using K = sf::Keyboard;

// The layout width follows from the height alone: 800 gives 1280 and 1080 gives 1728, however wide
// the window is.
void SetWindow(UiFixture& f, int width, int height) {
    f.game->m_windowWidth = width;
    f.game->m_windowHeight = height;
    f.game->m_LayoutWidth = static_cast<int>(static_cast<float>(height) * 1.6f);
}

// Distance of the button's right edge from the window's right edge, in window heights.
float RightMargin(UiFixture& f, UIButton& button) {
    const ScreenRect r = MakeScreenRectFromRect(2, button.GetRect());
    const float W = static_cast<float>(f.game->m_windowWidth.load());
    const float H = static_cast<float>(f.game->m_windowHeight.load());
    // Dividing by the height makes one expected value fit every window shape: 0.021 is 16.8 pixels
    // at a height of 800 and about 22.7 at 1080.
    return (W - (r.x + r.w)) / H;
}

}  // namespace

TEST(UIButtonCornerLayout, StacksActiveButtonsFromTheBottomAgainstTheRightEdge) {
    struct Case {
        int width, height;
        bool bActive;
        int device;
        float yA, yB, yC;
    };
    // The last button sits at 0.96 and each one above it 0.04 higher, which is its height of 0.03
    // plus a gap of 0.01. An inactive B takes no place, so A drops from 0.88 to 0.92. The -1
    // stands for a position that is not checked.
    const Case cases[] = {
        {1600, 800, true, 0, 0.88f, 0.92f, 0.96f},
        {1600, 800, false, 0, 0.92f, -1.0f, 0.96f},
        {1600, 800, true, 1, 0.88f, 0.92f, 0.96f},
        {2560, 1080, true, 0, 0.88f, 0.92f, 0.96f},
        {2560, 1080, true, 1, 0.88f, 0.92f, 0.96f},
    };
    for (const Case& c : cases) {
        UiFixture f;
        SetWindow(f, c.width, c.height);
        f.game->m_LastInputDevice = c.device;
        UIButton a, b, cc;
        UIButton* buttons[3] = {&a, &b, &cc};
        const char* labels[3] = {"ONE", "TWO", "THREE"};
        UIButtonCornerLayout layout;
        for (int i = 0; i < 3; ++i) {
            buttons[i]->Init({0, 0, 0.4f, 0.03f}, &f.game->m_FontRajdhaniBold, labels[i], 2 + i, KeyBinding{K::A + i},
                             i, nullptr);
            layout.AddWidget(buttons[i]);
        }
        // Set after AddWidget, so the layout has to look at the flag when it runs and not when the
        // widget is added.
        b.m_Active = c.bActive;
        layout.Layout();
        EXPECT_FLOAT_EQ(a.GetRect().y, c.yA) << c.width << " device " << c.device;
        if (c.bActive) {
            EXPECT_FLOAT_EQ(b.GetRect().y, c.yB);
        }
        EXPECT_FLOAT_EQ(cc.GetRect().y, c.yC);
        for (UIButton* button : {&a, &cc}) {
            // The tolerance is one and a half pixels, 0.001875 at a height of 800, which leaves
            // room for rounding to whole pixels.
            EXPECT_NEAR(RightMargin(f, *button), 0.021f, 1.5f / static_cast<float>(c.height)) << c.width;
            EXPECT_FLOAT_EQ(button->GetRect().h, 0.03f);
            EXPECT_FLOAT_EQ(button->m_Prompt.GetRect().y, button->GetRect().y);
        }
        // A switch of input device moves the buttons at the next layout.
        f.game->m_LastInputDevice = c.device == 0 ? 1 : 0;
        layout.Layout();
        EXPECT_NEAR(RightMargin(f, a), 0.021f, 1.5f / static_cast<float>(c.height)) << c.width;
        // The rectangle must take the button's current width while the right margin holds, so a
        // change of width may move only the left edge.
        EXPECT_FLOAT_EQ(a.GetRect().w, a.GetWidth());
    }
}

TEST(UIButtonCornerLayout, InputGoesToEveryWidgetActiveOrNot) {
    UiFixture f;
    SetWindow(f, 1600, 800);
    UIButton a, b;
    int clicks = 0;
    a.Init({0.1f, 0.1f, 0.2f, 0.05f}, nullptr, "A", 2, KeyBinding{}, -1, [&] { ++clicks; });
    b.Init({0.1f, 0.1f, 0.2f, 0.05f}, nullptr, "B", 2, KeyBinding{}, -1, [&] { ++clicks; });
    b.m_Active = false;
    // Starts true so that only input handling that reaches the inactive button can clear it. Both
    // buttons share one rectangle and one counter.
    b.m_Hovered = true;
    UIButtonCornerLayout layout;
    layout.AddWidget(&a);
    layout.AddWidget(&b);
    const ScreenRect r = MakeScreenRectFromRect(2, a.GetRect());
    f.mouse.x = static_cast<int>(r.x + r.w / 2);
    f.mouse.y = static_cast<int>(r.y + r.h / 2);
    // Press and release arrive in the same frame, with the pointer at the centre of both buttons.
    f.game->m_FrameEvents = {UiFixture::Mouse(true), UiFixture::Mouse(false)};
    layout.HandleInput();
    // One click in total: of the two overlapping buttons, a single callback ran.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.m_Hovered);
    // The release stays for the widgets after the button.
    EXPECT_EQ(f.game->m_FrameEvents[1].type, sf::Event::MouseButtonReleased);
}

TEST(ButtonPrompt, KeyTextsAreUpperCaseAndFollowRebinding) {
    UiFixture f;
    struct Case {
        KeyBinding key;
        std::string text;
    };
    // The first flag after the key gives SHIFT and the second CTRL, while a default binding reads
    // as NOT SET.
    const Case cases[] = {
        {KeyBinding{K::S, false, true, false}, "CTRL+S"},
        {KeyBinding{}, "NOT SET"},
        {KeyBinding{K::PageDown}, "PAGEDOWN"},
        {KeyBinding{K::F5, true, false, false}, "SHIFT+F5"},
    };
    for (const Case& c : cases) {
        ButtonPrompt prompt;
        prompt.SetLayout({0, 0, 0.03f, 0.03f}, 2, c.key, -1, 2);
        EXPECT_EQ(prompt.GetKeyText(), c.text);
    }

    // Bound to the boost action: a rebinding shows at the next draw, with no
    // call from the owner. (Gamepad last: the draw touches no GL without a glyph.)
    f.game->m_LastInputDevice = 1;
    ButtonPrompt boost;
    f.game->m_KeyBindings[KeySlot::Boost0] = KeyBinding{K::H};
    boost.SetAction({0.5f, 0.5f, 0.03f, 0.03f}, 9, 2);
    EXPECT_EQ(boost.GetKeyText(), "H");
    f.game->m_KeyBindings[KeySlot::Boost0] = KeyBinding{K::J};
    // The owner calls neither SetAction nor SetLayout again, so the draw itself has to fetch the
    // new binding, and it must leave the prompt where it was.
    boost.Draw(1.0f);
    EXPECT_EQ(boost.GetKeyText(), "J");
    EXPECT_FLOAT_EQ(boost.GetRect().x, 0.5f);
}

TEST(ButtonPrompt, GlyphIdsOutsideTheTablesDrawNothing) {
    UiFixture f;
    // Every id and slot outside the tables, or one without a picture, returns
    // before any drawing (no GL here: a draw would fail).
    struct Case {
        int device;
        int button;
        int slot;
    };
    // The rows for device 1 vary the button with the slot at 0; those for device 2 keep button 2
    // and vary the slot.
    const Case cases[] = {{1, 22, 0}, {1, 23, 0}, {1, 24, 0}, {1, -1, 0}, {1, 2, 0},
                          {2, 2, -1}, {2, 2, 15}, {2, 2, 3}};
    for (const Case& c : cases) {
        f.game->m_LastInputDevice = c.device;
        ButtonPrompt prompt;
        prompt.SetLayout({0, 0, 0.03f, 0.03f}, c.button, KeyBinding{}, c.slot, 2);
        prompt.Draw(1.0f);
        // With nothing drawn, the width stays at the 0.03 given to SetLayout.
        EXPECT_FLOAT_EQ(prompt.GetWidth(), 0.03f);
    }
}

TEST(ButtonPrompt, RebindingOnOneThreadWhileAnotherLaysOut) {
    // The render thread follows the bindings while the main thread lays the
    // prompt out again; run under the thread sanitizer this shows any unguarded field.
    UiFixture f;
    f.game->m_LastInputDevice = 1;
    ButtonPrompt prompt;
    prompt.SetAction({0.5f, 0.5f, 0.03f, 0.03f}, 9, 2);
    std::atomic<bool> stop{false};
    // This thread plays the renderer: it draws and reads the width while the loop below rewrites
    // the layout. It captures locals by reference, so it must be joined before they go out of
    // scope.
    std::thread drawer([&] {
        while (!stop.load()) {
            prompt.Draw(1.0f);
            (void)prompt.GetWidth();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Button, key and slot change on almost every pass, the key alternating between H on even
        // and J on odd values, so that both threads keep touching the same fields.
        prompt.SetLayout({0.5f, 0.5f, 0.03f, 0.03f}, i % 20, KeyBinding{i % 2 ? K::J : K::H}, i % 15, 2);
        (void)prompt.GetKeyText();
    }
    stop = true;
    drawer.join();
    // The last pass, 1999, set the key to J directly. The prompt is still tied to action 9, so one
    // more draw brings back that action's own binding, whatever the interleaving was.
    prompt.Draw(1.0f);
    EXPECT_EQ(prompt.GetKeyText(), ToUpper(f.game->GetKeyBinding(9).ToString(false)));
}

TEST(UIButton, AClickRunsTheCallbackAndLeavesTheRelease) {
    UiFixture f;
    SetWindow(f, 1280, 720);
    // Both kinds run through the same base reference, so the invisible button must handle clicks
    // just as the plain one does.
    for (bool invisible : {false, true}) {
        UIButton plain;
        InvisibleUIButton hidden;
        UIButton& button = invisible ? hidden : plain;
        int clicks = 0;
        button.Init({0.2f, 0.2f, 0.3f, 0.05f}, nullptr, "GO", 2, KeyBinding{K::G}, 0, [&] { ++clicks; });
        // The prompt is as wide as the button is high, 0.05, and not as wide as the button.
        EXPECT_EQ(button.m_Prompt.GetRect().w, 0.05f);
        const ScreenRect r = MakeScreenRectFromRect(2, button.GetRect());
        f.mouse.x = static_cast<int>(r.x + 5);
        f.mouse.y = static_cast<int>(r.y + 5);
        f.game->m_FrameEvents = {UiFixture::Mouse(true), UiFixture::Mouse(false)};
        button.HandleInput();
        EXPECT_EQ(clicks, 1) << invisible;
        EXPECT_EQ(f.game->m_FrameEvents[1].type, sf::Event::MouseButtonReleased) << invisible;
        // A release alone is no click.
        f.game->m_FrameEvents = {UiFixture::Mouse(false)};
        // Coming after a complete click, this also shows that no pressed state is left over from
        // it.
        button.HandleInput();
        EXPECT_EQ(clicks, 1) << invisible;
        // Outside: nothing.
        f.mouse.x = 0;
        // Only x has moved; y is still within the button, so the horizontal test alone must reject
        // the click.
        f.game->m_FrameEvents = {UiFixture::Mouse(true), UiFixture::Mouse(false)};
        button.HandleInput();
        EXPECT_EQ(clicks, 1) << invisible;
    }
}
