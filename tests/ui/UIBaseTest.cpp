#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "UiTestSupport.h"

namespace {

// A widget that counts its mouse calls and may use the press up.
class ProbeWidget : public UIBase {
public:
    explicit ProbeWidget(bool consumes = false) : m_Consumes(consumes) { SetRect({100, 100, 50, 20}, 0); }
    bool OnMousePressed() override {
        ++presses;
        return m_Consumes;
    }
    bool OnMouseReleased() override {
        ++releases;
        return m_Consumes;
    }
    void OnHoverEnter() override { ++hoverEnters; }
    int presses = 0, releases = 0, hoverEnters = 0;

private:
    bool m_Consumes;
};

bool Listed(const UIBase* w) {
    const auto hovered = GetHoveredUIElements();
    return std::find(hovered.begin(), hovered.end(), w) != hovered.end();
}

}  // namespace

TEST(Widgets, HoverFollowsActivityFocusEdgesAndEnabling) {
    enum Focus { kNone, kDialogIsParent, kDialogIsElsewhere };
    struct Case {
        const char* name;
        bool active;
        Focus focus;
        bool enabled;
        bool parentEnabled;
        int x, y;
        bool hovered;
    };
    const Case cases[] = {
        {"empty stack, inactive", false, kNone, true, true, 120, 110, false},
        {"empty stack, active", true, kNone, true, true, 120, 110, true},
        {"child of the dialog", false, kDialogIsParent, true, true, 120, 110, true},
        {"sibling of the dialog", true, kDialogIsElsewhere, true, true, 120, 110, false},
        {"right and bottom edges", true, kNone, true, true, 150, 120, true},
        {"left and top edges", true, kNone, true, true, 100, 100, true},
        {"one past the right edge", true, kNone, true, true, 151, 110, false},
        {"disabled", true, kNone, false, true, 120, 110, false},
        {"disabled parent", true, kNone, true, false, 120, 110, false},
    };
    for (const Case& c : cases) {
        UiFixture f;
        UIBase parent;
        UIBase dialog;
        ProbeWidget w;
        w.m_Parent = &parent;
        parent.m_Enabled = c.parentEnabled;
        w.m_Active = c.active;
        w.m_Enabled = c.enabled;
        // Hovered before: a widget that loses its turn must drop the flag.
        w.m_Hovered = true;
        if (c.focus == kDialogIsParent) SetModalFocus(&parent, true);
        if (c.focus == kDialogIsElsewhere) SetModalFocus(&dialog, true);
        f.mouse.x = c.x;
        f.mouse.y = c.y;
        w.HandleInput();
        EXPECT_EQ(w.m_Hovered.load(), c.hovered) << c.name;
        EXPECT_EQ(Listed(&w), c.hovered) << c.name;
    }
}

TEST(Widgets, FocusStackPushesOnceOnTopAndPopsEveryEntry) {
    UiFixture f;
    UIBase a, b;
    SetModalFocus(&a, true);
    SetModalFocus(&a, true);
    EXPECT_EQ(g_ModalFocusStack, (std::vector<UIBase*>{&a}));
    SetModalFocus(&b, true);
    SetModalFocus(&a, true);
    EXPECT_EQ(g_ModalFocusStack, (std::vector<UIBase*>{&a, &b, &a}));
    SetModalFocus(&a, false);
    EXPECT_EQ(g_ModalFocusStack, (std::vector<UIBase*>{&b}));
    EXPECT_EQ(GetModalFocus(), &b);
    EXPECT_FALSE(IsInModalFocusStack(&a));
}

TEST(Widgets, TheRenderThreadAsksWhoHasFocusWhileTheMainThreadChangesIt) {
    // The editor's menu bar asks on the render thread; under the thread
    // sanitizer an unguarded stack shows here.
    UiFixture f;
    UIBase a, b;
    std::atomic<bool> stop{false};
    std::atomic<int> seen{0};
    std::thread render([&] {
        while (!stop.load()) seen += GetModalFocus() == &b ? 1 : 0;
    });
    for (int i = 0; i < 2000; ++i) {
        SetModalFocus(&a, true);
        SetModalFocus(&b, true);
        SetModalFocus(&b, false);
        SetModalFocus(&a, false);
    }
    stop = true;
    render.join();
    EXPECT_EQ(GetModalFocus(), nullptr);
}

TEST(Widgets, AConsumedPressIsMarkedAndHiddenFromLaterWidgets) {
    UiFixture f;
    f.mouse.x = 120;
    f.mouse.y = 110;
    ProbeWidget first(true), second;
    f.game->m_FrameEvents = {UiFixture::Mouse(true)};
    first.HandleInput();
    second.HandleInput();
    EXPECT_EQ(static_cast<int>(f.game->m_FrameEvents[0].type), HandledEventType);
    EXPECT_TRUE(first.m_Pressed);
    EXPECT_EQ(first.hoverEnters, 1);
    EXPECT_EQ(second.presses, 0);
    EXPECT_FALSE(second.m_Pressed);
    // A press that was not used up stays in the list for the next widget.
    ProbeWidget third, fourth;
    f.game->m_FrameEvents = {UiFixture::Mouse(true), UiFixture::Mouse(false)};
    third.HandleInput();
    fourth.HandleInput();
    EXPECT_EQ(fourth.presses, 1);
    EXPECT_EQ(fourth.releases, 1);
    EXPECT_FALSE(fourth.m_Pressed);
}

TEST(Widgets, TwoPlayerOwnershipOfPadsAndKeyboard) {
    struct Case {
        int players;
        std::optional<int> playerIndex;
        int pad;
        bool acceptsPad;
        bool acceptsKeyboard;
    };
    const Case cases[] = {
        {2, 1, 1, true, false},  // the second player's controller
        {2, 1, 0, false, false},
        {2, 0, 0, true, true},
        {2, 0, 1, false, true},
        {1, 1, 0, true, true},  // one player: everything goes everywhere
        {2, std::nullopt, 1, true, true},
    };
    for (const Case& c : cases) {
        UiFixture f;
        f.game->m_NumPlayers = c.players;
        f.game->m_SecondPlayerDeviceIndex = 1;
        UIBase w;
        w.m_PlayerIndex = c.playerIndex;
        EXPECT_EQ(w.AcceptsEvent(ControllerEvent{c.pad, 0, 2}), c.acceptsPad) << c.players << " " << c.pad;
        EXPECT_EQ(w.AcceptsPlayerOne(), c.acceptsKeyboard) << c.players;
    }
}

TEST(Widgets, TheRegistryListsEveryLiveWidgetOnceWhileThreadsMakeAndDeleteThem) {
    const size_t before = [] {
        std::lock_guard<std::mutex> lock(g_AllUIElementsMutex);
        return g_AllUIElements.size();
    }();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                UIBase a;
                auto b = std::make_unique<UIBase>();
            }
        });
    UIBase kept;
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(g_AllUIElementsMutex);
    EXPECT_EQ(g_AllUIElements.size(), before + 1);
    EXPECT_EQ(g_AllUIElements.back(), &kept);
}

// Menus lay out their rows and layouts move their buttons on the render thread,
// and the song list switches its corner buttons on and off as it draws, while
// the main thread's hover test reads the rectangle, its scale mode and the flag:
// the test sees one rectangle or the other, never half of each. Neither holds
// the pointer; their mix (left of the first, top of the second) would.
TEST(Widgets, TheHoverTestReadsARectangleTheRenderThreadMovesWhole) {
    UiFixture f;
    ProbeWidget w;
    f.mouse.x = 120;
    f.mouse.y = 110;
    const ScreenRect below{100, 400, 50, 20}, right{400, 100, 50, 20};
    w.SetRect(right, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> moves{0};
    std::thread render([&] {
        for (int i = 0; !stop.load(); ++i) {
            w.SetRect(i % 2 ? below : right, 0);
            w.m_Active = i % 3 != 0;
            moves.fetch_add(1);
        }
    });
    int hovered = 0;
    for (int i = 0; i < 5000 || moves.load() < 5000; ++i) {
        w.HandleInput();
        hovered += w.m_Hovered.load();
    }
    stop = true;
    render.join();
    EXPECT_EQ(hovered, 0);
}
