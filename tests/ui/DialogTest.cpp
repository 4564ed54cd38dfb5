// The four modal dialogs: opening, answering once, cancelling and the web-address
// dialog's open and copy paths.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "UiTestSupport.h"
#include "core/Game.h"
#include "platform/Clipboard.h"
#include "platform/OpenExternal.h"
#include "platform/WindowState.h"
#include "ui/AskYesNo.h"
#include "ui/FloatItem.h"
#include "ui/GetChoiceFromUser.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/OpenWebPage.h"

namespace {

using K = sf::Keyboard;

// In these tests button 3 is the one that cancels and button 2 the one that accepts. The pad
// number matters only where two pads press in one frame.
ControllerEvent Pad(int button, int pad = 0) {
    ControllerEvent e;
    e.pad = pad;
    e.button = button;
    return e;
}

// A raw SFML joystick event, which travels in the same list as the keys. Pad() instead fills the
// separate controller list, so the two helpers reach a dialog by different routes.
sf::Event PadButton(unsigned int button) {
    sf::Event e{};
    e.type = sf::Event::JoystickButtonPressed;
    e.joystickButton.joystickId = 0;
    e.joystickButton.button = button;
    return e;
}

// One main-loop frame: the top of the focus stack takes the input.
void Frame(UiFixture& f, std::vector<sf::Event> keys, std::vector<ControllerEvent> pads = {}) {
    // Both lists are replaced whole, so a frame holds exactly the input given here, in the order
    // given.
    f.game->m_FrameEvents = std::move(keys);
    f.game->m_FrameControllerEvents = std::move(pads);
    // The top is looked up once, before the input is handled. A dialog opened by a callback during
    // this call therefore gets no HandleInput of its own until the next Frame.
    if (UIBase* top = GetModalFocus()) top->HandleInput();
    // Emptied so that a later direct HandleInput call does not see the same keys again.
    f.game->m_FrameEvents.clear();
    f.game->m_FrameControllerEvents.clear();
}

// No pointer: the dialogs' rows, never drawn, would all sit under one at 0, 0.
struct Fixture : UiFixture {
    Fixture() { mouse.available = false; }
};

// Records the dialogs' outside effects.
struct DialogFixture : Fixture {
    // The platform layer is given pointers to this fixture's own members, so clipboard writes,
    // launches and window calls end up in memory where a test can read them.
    DialogFixture() {
        platform::SetClipboardBackend(&clipboard);
        platform::SetExternalLauncher(&launcher);
        platform::SetWindowStateControl(&windowState);
    }
    // The body of a destructor runs before the members are destroyed, so the pointers are taken
    // back while the three recorders still exist.
    ~DialogFixture() {
        platform::SetClipboardBackend(nullptr);
        platform::SetExternalLauncher(nullptr);
        platform::SetWindowStateControl(nullptr);
    }
    platform::MemoryClipboard clipboard;
    platform::RecordingLauncher launcher;
    platform::WindowStateRecorder windowState;
};

}  // namespace

// Each case opens a fresh dialog and feeds it one frame. This dialog answers in the very first
// frame after Ask, unlike the choice and text dialogs below, which let their opening frame pass.
TEST(AskYesNo, AnswersOnceFromKeysAndPads) {
    struct Case {
        const char* name;
        bool yesSelected;
        std::vector<sf::Event> keys;
        std::vector<ControllerEvent> pads;
        bool answer;
        // Whether the word NO is spoken while answering. Cancelling with Escape or B speaks it,
        // while Return on a preselected NO gives the same answer without it.
        bool narratesNo;
    };
    // The last three cases put two answering inputs into one frame. The first one decides: Return
    // then Escape gives a single true, not true followed by false.
    const Case cases[] = {
        {"NO preselected, Return", false, {UiFixture::Key(K::Return)}, {}, false, false},
        {"YES preselected, Return", true, {UiFixture::Key(K::Return)}, {}, true, false},
        {"Escape", true, {UiFixture::Key(K::Escape)}, {}, false, true},
        {"B", true, {}, {Pad(3)}, false, true},
        {"Return then Escape", true, {UiFixture::Key(K::Return), UiFixture::Key(K::Escape)}, {}, true, false},
        {"Return twice", true, {UiFixture::Key(K::Return), UiFixture::Key(K::Return)}, {}, true, false},
        {"B from two pads", true, {}, {Pad(3, 0), Pad(3, 1)}, false, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        AskYesNo dialog;
        std::vector<bool> answers;
        dialog.Ask("Quit", [&](bool yes) { answers.push_back(yes); }, c.yesSelected);
        EXPECT_EQ(GetModalFocus(), &dialog) << c.name;
        ASSERT_FALSE(f.Spoken().empty());
        // rfind with start position 0 can match only at index 0, so this is a test for the prefix.
        EXPECT_EQ(f.Spoken().front().rfind("Quit. ", 0), 0u) << f.Spoken().front();
        // Drops what opening said, so the check for NO below sees only the speech of the answer.
        f.narrator.requests.clear();
        Frame(f, c.keys, c.pads);
        // Comparing whole vectors checks the answer and also that the callback ran exactly once.
        EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.name;
        EXPECT_FALSE(dialog.IsOpen()) << c.name;
        EXPECT_EQ(GetModalFocus(), nullptr) << c.name;
        const bool spokeNo = !f.Spoken().empty() && f.Spoken().front().find("NO") != std::string::npos;
        EXPECT_EQ(spokeNo, c.narratesNo) << c.name;
    }
}

// The callback opens the second dialog while the first is still handling its Return. The first
// must leave the focus stack without taking the new one with it, and the new one must end on top.
TEST(AskYesNo, ACallbackMayOpenAnotherDialog) {
    Fixture f;
    AskYesNo dialog;
    GetChoiceFromUser choice;
    dialog.Ask("Go", [&](bool) { choice.Open("Pick", {"a", "b"}, 0, true, [](std::optional<int>) {}); }, true);
    Frame(f, {UiFixture::Key(K::Return)});
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_TRUE(choice.IsOpen());
    EXPECT_EQ(GetModalFocus(), &choice);
    EXPECT_FALSE(IsInModalFocusStack(&dialog));
}

TEST(GetChoiceFromUser, ChoosesCancelsAndIgnoresTheOpeningFrame) {
    struct Case {
        const char* name;
        bool allowCancel;
        std::vector<sf::Event> keys;
        std::vector<ControllerEvent> pads;
        bool answered;
        // Empty for a cancelled dialog. It is not looked at when answered is false.
        std::optional<int> result;
    };
    const sf::Event down = UiFixture::Key(K::Down), ret = UiFixture::Key(K::Return);
    // Keys in one frame act one after another: from row 0, two Downs and Return choose index 2.
    // With cancelling allowed, five Downs pass the choices 0 to 4 and reach the extra row at index
    // 5, which reports no value rather than 5.
    const Case cases[] = {
        {"third of five", false, {down, down, ret}, {}, true, 2},
        {"Escape without cancel", false, {UiFixture::Key(K::Escape)}, {}, false, std::nullopt},
        {"B without cancel", false, {}, {Pad(3)}, false, std::nullopt},
        {"Escape with cancel", true, {UiFixture::Key(K::Escape)}, {}, true, std::nullopt},
        {"B with cancel", true, {}, {Pad(3)}, true, std::nullopt},
        {"the Cancel row", true, {down, down, down, down, down, ret}, {}, true, std::nullopt},
        {"A on the first", true, {}, {Pad(2)}, true, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        GetChoiceFromUser dialog;
        std::vector<std::optional<int>> results;
        dialog.Open("Pick", {"a", "b", "c", "d", "e"}, 0, c.allowCancel,
                    [&](std::optional<int> r) { results.push_back(r); });
        EXPECT_EQ(dialog.m_Menu.m_Items.size(), c.allowCancel ? 6u : 5u) << c.name;
        // The frame of the key that opened it.
        Frame(f, {ret}, {Pad(2)});
        // Without this rule the Return or A that opened the dialog would also choose its first row
        // at once.
        EXPECT_TRUE(results.empty()) << c.name;
        Frame(f, c.keys, c.pads);
        if (c.answered) {
            // Stops the test here when there is no result, since the next line reads element 0.
            ASSERT_EQ(results.size(), 1u) << c.name;
            EXPECT_EQ(results[0], c.result) << c.name;
            EXPECT_FALSE(dialog.IsOpen()) << c.name;
            EXPECT_EQ(GetModalFocus(), nullptr) << c.name;
        } else {
            EXPECT_TRUE(results.empty()) << c.name;
            EXPECT_TRUE(dialog.IsOpen()) << c.name;
        }
    }
}

// With no rows there is nothing for Return or A to choose, and with cancelling off Escape and B
// have no effect either. The first, empty frame uses up the opening frame, so the second one
// really reaches the dialog.
TEST(GetChoiceFromUser, WithoutChoicesOrCancelOnlyTheOwnerCloses) {
    Fixture f;
    GetChoiceFromUser dialog;
    int results = 0;
    dialog.Open("Nothing", {}, 0, false, [&](std::optional<int>) { ++results; });
    Frame(f, {});
    Frame(f, {UiFixture::Key(K::Return), UiFixture::Key(K::Escape)}, {Pad(2), Pad(3)});
    EXPECT_EQ(results, 0);
    EXPECT_TRUE(dialog.IsOpen());
    // Does the owner's part and takes the dialog off the focus stack while the local object still
    // exists.
    SetModalFocus(&dialog, false);
}

// The callback gets the text and whether it was accepted. One dialog object is used twice, which
// also shows that a cancelled prompt can be opened again with a new value.
TEST(GetTextFromUser, TypesAcceptsAndCancelsFromTheKeyboardOnly) {
    Fixture f;
    GetTextFromUser dialog;
    std::vector<std::pair<std::string, bool>> results;
    dialog.Open("Go To Beat", [&](std::string text, bool ok) { results.emplace_back(text, ok); }, "120");
    EXPECT_EQ(f.Spoken(), std::vector<std::string>{
                              "Go To Beat. type the new value. the current value is 120. the cursor is at the end. "});
    // The cursor starts behind the last of the three characters, so typing appends: 120 and then 5
    // gives 1205.
    EXPECT_EQ(dialog.m_TextBox.GetCursor(), 3);
    // The opening frame types nothing.
    Frame(f, {UiFixture::Key(K::Num7)});
    EXPECT_EQ(dialog.m_TextBox.GetText(), "120");
    // Pad buttons neither accept nor cancel.
    Frame(f, {}, {Pad(2), Pad(3)});
    EXPECT_TRUE(dialog.IsOpen());
    f.narrator.requests.clear();
    // Escape ends the dialog, so the Return after it in the same frame must not add a second
    // result.
    Frame(f, {UiFixture::Key(K::Num5), UiFixture::Key(K::Escape), UiFixture::Key(K::Return)});
    // A cancelled dialog still hands over the edited text, so callers have to look at the flag
    // before they use it.
    EXPECT_EQ(results, (std::vector<std::pair<std::string, bool>>{{"1205", false}}));
    EXPECT_EQ(f.Spoken(), (std::vector<std::string>{"5", "cancelled. "}));
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(GetModalFocus(), nullptr);

    dialog.Open("Again", [&](std::string text, bool ok) { results.emplace_back(text, ok); }, "1");
    Frame(f, {});
    f.narrator.requests.clear();
    // Backspace removes the 1 and speaks the removed character, then 2 is typed and spoken. Return
    // accepts, and the text is 2 rather than 12.
    Frame(f, {UiFixture::Key(K::Backspace), UiFixture::Key(K::Num2), UiFixture::Key(K::Return)});
    EXPECT_EQ(results.back(), (std::pair<std::string, bool>{"2", true}));
    EXPECT_EQ(f.Spoken(), (std::vector<std::string>{"1", "2", "set to 2. "}));
}

TEST(FloatItem, ReturnOpensThePromptAndAConfirmedTextSetsTheValue) {
    Fixture f;
    GetTextFromUser prompt;
    Menu menu(0.05f, 2);
    FloatItem item(&prompt);
    int changes = 0;
    item.InitWithCallback(&menu, "VALUE", "", 1.0f, 1.0f, [&] { ++changes; });
    f.narrator.requests.clear();
    f.game->m_FrameEvents = {UiFixture::Key(K::Return)};
    // Frame passes input only to the top of the focus stack, so the menu that holds the row is
    // called directly.
    menu.HandleInput();
    f.game->m_FrameEvents.clear();
    ASSERT_EQ(GetModalFocus(), &prompt);
    EXPECT_EQ(f.Spoken().back(),
              "Enter the new value. type the new value. the current value is 1. the cursor is at the end. ");
    Frame(f, {});
    // The prompt starts with the row's value 1 and the cursor behind it, so typing 5 makes 15.
    Frame(f, {UiFixture::Key(K::Num5), UiFixture::Key(K::Return)});
    EXPECT_FLOAT_EQ(item.m_Value, 15.0f);
    EXPECT_EQ(changes, 1);
    // Cancelled: nothing changes.
    f.game->m_FrameEvents = {UiFixture::Key(K::Return)};
    menu.HandleInput();
    Frame(f, {});
    Frame(f, {UiFixture::Key(K::Num5), UiFixture::Key(K::Escape)});
    EXPECT_FLOAT_EQ(item.m_Value, 15.0f);
    // The count stays at 1, so the change callback runs for a confirmed text and not for a
    // cancelled one.
    EXPECT_EQ(changes, 1);
}

// A typed value reaches the row's text from the text-entry dialog while the
// render thread draws the menu's rows under the menu's lock: the text changes
// under the same lock, so each draw sees one value's text or the other's.
TEST(FloatItem, ATypedValueChangesTheRowTextUnderTheMenusLock) {
    Fixture f;
    GetTextFromUser prompt;
    Menu menu(0.05f, 2);
    FloatItem item(&prompt);
    item.InitWithCallback(&menu, "VALUE", "", 1.0f, 1.0f, [] {});
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
    std::thread render([&] {
        // Goes on until at least 20 reads are done even if the writes finish first, so the test
        // cannot pass without having read anything.
        while (!stop.load() || reads.load() < 20) {
            std::lock_guard<std::recursive_mutex> rows(menu.m_Mutex);
            const std::string text = item.m_ValueText.m_String;
            // The row starts at 1 and is only ever set to 2 or 1, so another text would be a
            // half-made change.
            if (text != "1" && text != "2") wrong.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // Even steps write 2 and odd steps write 1. The last step is 199, so the value ends at 1, as
    // checked below.
    for (int i = 0; i < 200; ++i) item.ApplyTypedText(i % 2 ? "1" : "2");
    stop = true;
    render.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FLOAT_EQ(item.m_Value, 1.0f);
}

// The address list is split at the comma, and each address gets an open row and a copy row, with
// CANCEL last. Three Downs from row 0 reach row 3, the copy row of the second address.
TEST(OpenWebPage, SeveralAddressesMakeTitledPairsAndCopyTheirOwn) {
    DialogFixture f;
    OpenWebPage dialog;
    dialog.Open("https://a.example/x,https://b.example/y", std::nullopt);
    EXPECT_EQ(dialog.m_TitleText.m_String, "OPEN WEB SITE");
    std::vector<std::string> labels;
    for (MenuItem* item : dialog.m_Menu.m_Items) labels.push_back(item->m_Text);
    EXPECT_EQ(labels, (std::vector<std::string>{"OPEN PAGE IN BROWSER (https://a.example/x)",
                                                "COPY URL (https://a.example/x)",
                                                "OPEN PAGE IN BROWSER (https://b.example/y)",
                                                "COPY URL (https://b.example/y)", "CANCEL"}));
    EXPECT_EQ(f.MenuSelections(), 0);
    Frame(f, {UiFixture::Key(K::Down), UiFixture::Key(K::Down), UiFixture::Key(K::Down), UiFixture::Key(K::Return)});
    EXPECT_EQ(f.clipboard.text, "https://b.example/y");
    EXPECT_EQ(f.MenuSelections(), 1);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(GetModalFocus(), nullptr);
    // Copying must not start the browser as well.
    EXPECT_TRUE(f.launcher.launched.empty());
}

TEST(OpenWebPage, OpenMinimisesOnlyWhenTheLauncherStarted) {
    struct Case {
        const char* name;
        std::string addresses;
        bool launcherResult;
        std::vector<std::string> launched;
        // The number of calls made to the window-state recorder.
        size_t minimised;
    };
    // A failed launch still counts as launched, because the recorder notes the attempt, but the
    // window stays as it is. The two refused addresses never reach the launcher, although it would
    // have reported success. With two addresses, Return on the first row opens the first one
    // alone.
    const Case cases[] = {
        {"started", "https://a.example/x,https://b.example/y", true, {"https://a.example/x"}, 1},
        {"launcher failed", "https://a.example/x", false, {"https://a.example/x"}, 0},
        {"other scheme refused", "file:///etc/passwd", true, {}, 0},
        {"control character refused", "https://a.example/\x01x", true, {}, 0},
        {"blank inside kept in one argument", "https://a.example/a b", true, {"https://a.example/a b"}, 1},
    };
    for (const Case& c : cases) {
        DialogFixture f;
        f.launcher.result = c.launcherResult;
        OpenWebPage dialog;
        dialog.Open(c.addresses, std::nullopt);
        Frame(f, {UiFixture::Key(K::Return)});
        EXPECT_EQ(f.launcher.launched, c.launched) << c.name;
        EXPECT_EQ(f.windowState.calls.size(), c.minimised) << c.name;
        // The dialog closes after a choice whether the page was opened, failed to open or was
        // refused.
        EXPECT_FALSE(dialog.IsOpen()) << c.name;
        EXPECT_EQ(GetModalFocus(), nullptr) << c.name;
    }
}

TEST(OpenWebPage, ASingleAddressIsTheTitleAndALeadingBlankIsKept) {
    DialogFixture f;
    OpenWebPage dialog;
    dialog.Open("https://a.example/x", std::nullopt);
    EXPECT_EQ(dialog.m_TitleText.m_String, "https://a.example/x");
    // Open, copy and cancel. The rows leave the address out here because the title already shows
    // it.
    ASSERT_EQ(dialog.m_Menu.m_Items.size(), 3u);
    EXPECT_EQ(dialog.m_Menu.m_Items[0]->m_Text, "OPEN PAGE IN BROWSER");
    EXPECT_EQ(dialog.m_Menu.m_Items[1]->m_Text, "COPY URL");
    ASSERT_FALSE(f.Spoken().empty());
    // The selection is spoken first, then the dialog's own line.
    EXPECT_EQ(f.Spoken().back().rfind("open address: https://a.example/x vertical menu with 3 items", 0), 0u)
        << f.Spoken().back();

    // Opened again without closing first: the rows are replaced, and a title that is passed in
    // wins over the address. The text after the comma is kept as it is, so the copied address
    // starts with the blank.
    dialog.Open("https://a.example/x, https://b.example/y", std::string("LINKS"));
    EXPECT_EQ(dialog.m_TitleText.m_String, "LINKS");
    Frame(f, {UiFixture::Key(K::Down), UiFixture::Key(K::Down), UiFixture::Key(K::Down), UiFixture::Key(K::Return)});
    EXPECT_EQ(f.clipboard.text, " https://b.example/y");
}

TEST(OpenWebPage, EscapeAndPadButtonZeroClose) {
    for (const sf::Event& e : {UiFixture::Key(K::Escape), PadButton(0)}) {
        DialogFixture f;
        OpenWebPage dialog;
        dialog.Open("https://a.example/x", std::nullopt);
        // The same event twice in one frame must close the dialog once, which the single menu
        // selection below confirms.
        Frame(f, {e, e});
        EXPECT_FALSE(dialog.IsOpen());
        EXPECT_EQ(GetModalFocus(), nullptr);
        EXPECT_EQ(f.MenuSelections(), 1);
        EXPECT_TRUE(f.launcher.launched.empty());
    }
}
