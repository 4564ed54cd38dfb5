// The one-line text box, its search-box form and the text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/Game.h"
#include "platform/Clipboard.h"
#include "ui/AskYesNo.h"
#include "ui/SearchBox.h"
#include "ui/TextBox.h"
#include "ui/TextHelpers.h"

namespace {

using K = sf::Keyboard;

// Shift comes before ctrl here but after it in UiFixture::Key, so the two are swapped in the call.
// KeyWith(K::V, false, true) is Ctrl+V.
sf::Event KeyWith(K::Key code, bool shift = false, bool ctrl = false, bool alt = false) {
    sf::Event e = UiFixture::Key(code, true, ctrl, shift);
    e.key.alt = alt;
    return e;
}

// One frame of input to a widget.
void Frame(UiFixture& f, UIBase& widget, std::vector<sf::Event> events) {
    f.game->m_FrameEvents = std::move(events);
    // Calls the widget directly, whoever holds modal focus; the test with a dialog over the search
    // box relies on that.
    widget.HandleInput();
    f.game->m_FrameEvents.clear();
}

// A clipboard the test fills.
struct ScopedClipboard {
    // Registers a pointer to this object's own member, so the object must outlive every paste, and
    // the destructor takes the pointer back before the member goes.
    ScopedClipboard() { platform::SetClipboardBackend(&clipboard); }
    ~ScopedClipboard() { platform::SetClipboardBackend(nullptr); }
    platform::MemoryClipboard clipboard;
};

}  // namespace

// Each case starts a new box, sends one key and compares text, cursor and speech. The cursor
// counts the characters before it, from 0 to the text's length.
TEST(TextBox, KeysEditAndNarrate) {
    struct Case {
        const char* name;
        std::string text;
        int cursor;
        sf::Event key;
        std::string textAfter;
        int cursorAfter;
        std::vector<std::string> spoken;
    };
    // Moving speaks the character passed over and deleting speaks the one removed. In "abc",
    // Backspace at 2 and Delete at 1 both remove "b", but only Backspace moves the cursor, to 1.
    // An empty speech list means the key must stay silent.
    const Case cases[] = {
        {"Shift+1", "", 0, KeyWith(K::Num1, true), "!", 1, {"!"}},
        {"Shift+Numpad5", "ab", 2, KeyWith(K::Numpad5, true), "ab%", 3, {"%"}},
        {"Ctrl+A types", "", 0, KeyWith(K::A, false, true), "a", 1, {"a"}},
        {"Alt+B types", "", 0, KeyWith(K::B, false, false, true), "b", 1, {"b"}},
        {"V without Ctrl", "x", 0, KeyWith(K::V), "vx", 1, {"v"}},
        {"Return", "ab", 1, KeyWith(K::Return), "ab", 1, {}},
        {"Escape", "ab", 1, KeyWith(K::Escape), "ab", 1, {}},
        {"Tab", "ab", 1, KeyWith(K::Tab), "ab", 1, {}},
        {"Up", "ab", 1, KeyWith(K::Up), "ab", 1, {}},
        {"Down", "ab", 1, KeyWith(K::Down), "ab", 1, {}},
        {"Backspace at 0", "ab", 0, KeyWith(K::Backspace), "ab", 0, {"at beginning. "}},
        {"Backspace mid", "abc", 2, KeyWith(K::Backspace), "ac", 1, {"b"}},
        {"Left at 0", "ab", 0, KeyWith(K::Left), "ab", 0, {"at beginning. "}},
        {"Left mid", "ab", 2, KeyWith(K::Left), "ab", 1, {"b"}},
        {"Right at end", "ab", 2, KeyWith(K::Right), "ab", 2, {"at end. "}},
        {"Right mid", "ab", 0, KeyWith(K::Right), "ab", 1, {"a"}},
        {"Delete mid keeps the cursor", "abc", 1, KeyWith(K::Delete), "ac", 1, {"b"}},
        {"Delete at end", "abc", 3, KeyWith(K::Delete), "abc", 3, {"at end. "}},
        {"Home", "abc", 2, KeyWith(K::Home), "abc", 0, {"at beginning. "}},
        {"End", "abc", 1, KeyWith(K::End), "abc", 3, {"at end. "}},
    };
    for (const Case& c : cases) {
        UiFixture f;
        TextBox box;
        box.SetText(c.text);
        // Placed after the text, because SetText itself may pull the cursor back.
        box.SetCursor(c.cursor);
        Frame(f, box, {c.key});
        EXPECT_EQ(box.GetText(), c.textAfter) << c.name;
        EXPECT_EQ(box.GetCursor(), c.cursorAfter) << c.name;
        EXPECT_EQ(f.Spoken(), c.spoken) << c.name;
        // Speech for a key must cut off what is being said; a silent key has no requests to check.
        for (const auto& r : f.narrator.requests) EXPECT_TRUE(r.interrupt && !r.polite) << c.name;
    }
}

TEST(TextBox, PasteInsertsPrintableAsciiAtTheCursor) {
    struct Case {
        const char* name;
        std::string clipboard;
        bool available;
        std::string textAfter;
        int cursorAfter;
    };
    // In the second case the two bytes of the accented letter, the tab and the line break go,
    // leaving "xyz": the cursor moves from 1 to 4.
    const Case cases[] = {
        {"two characters", "xy", true, "axyb", 3},
        {"multi-byte, tab and line break dropped", "x\xC3\xA9\ty\nz", true, "axyzb", 4},
        {"empty clipboard", "", true, "ab", 1},
    };
    for (const Case& c : cases) {
        UiFixture f;
        ScopedClipboard clip;
        clip.clipboard.text = c.clipboard;
        TextBox box;
        box.SetText("ab");
        box.SetCursor(1);
        Frame(f, box, {KeyWith(K::V, false, true)});
        EXPECT_EQ(box.GetText(), c.textAfter) << c.name;
        EXPECT_EQ(box.GetCursor(), c.cursorAfter) << c.name;
        // A paste is announced by one phrase instead of its characters, even when the clipboard
        // was empty.
        EXPECT_EQ(f.Spoken(), std::vector<std::string>{"pasted. "}) << c.name;
    }
}

TEST(TextBox, SetTextClampsTheCursorAndSeveralKeysApplyInOrder) {
    UiFixture f;
    TextBox box;
    box.SetText("abcdef");
    box.SetCursor(6);
    // The cursor stood at 6 and must come back to 2, the new length.
    box.SetText("ab");
    EXPECT_EQ(box.GetCursor(), 2);
    EXPECT_EQ(box.m_TextRender.m_String, "ab");
    // From "ab" with the cursor at 2: C gives "abc", Left goes back to 2, Backspace leaves "ac"
    // with the cursor at 1, and Shift+9 inserts "(" there.
    Frame(f, box, {KeyWith(K::C), KeyWith(K::Left), KeyWith(K::Backspace), KeyWith(K::Num9, true)});
    EXPECT_EQ(box.GetText(), "a(c");
    EXPECT_EQ(box.GetCursor(), 2);
}

TEST(TextHelpers, KeyToCharMatchesTheUsTable) {
    // Key codes 0..100 of sf::Keyboard, without and with Shift; '\0' types nothing.
    std::string expected;
    // Appends two characters per key code, the plain one and then the shifted one.
    const auto add = [&](const std::string& pairs) { expected += pairs; };
    for (char c = 'a'; c <= 'z'; ++c) {
        expected.push_back(c);
        expected.push_back(static_cast<char>(c - 'a' + 'A'));
    }
    // Used for the digit row and again for the number pad, so Shift+Numpad5 also gives "%".
    const std::string digits = "0)1!2@3#4$5%6^7&8*9(";
    add(digits);
    add(std::string(20, '\0'));  // Escape .. Menu
    add("[{]};:,<.>'\"/?\\|`~=+-_  ");
    add(std::string(18, '\0'));  // Enter .. Delete
    add("+=--**//");
    add(std::string(8, '\0'));  // arrows
    add(digits);
    add(std::string(32, '\0'));  // F1 .. F15, Pause
    // 101 codes with two characters each; a block of the wrong length would shift all entries
    // after it.
    ASSERT_EQ(expected.size(), 202u);
    // Starts one below and ends one above the table, where no character may come back.
    for (int code = -1; code <= 101; ++code)
        for (int shift = 0; shift < 2; ++shift) {
            const std::optional<char> got = KeyToChar(code, shift == 1);
            // Code 27 with Shift reads index 55, the "!" of the pair "1!".
            const char want = (code < 0 || code > 100) ? '\0' : expected[static_cast<size_t>(code * 2 + shift)];
            if (want == '\0')
                EXPECT_FALSE(got.has_value()) << code << " shift " << shift;
            else
                EXPECT_EQ(got, want) << code << " shift " << shift;
        }
}

// The pieces are appended to what the list already holds, hence "kept". There is one piece more
// than there are separators, so empty text gives one empty piece, and spaces are not trimmed.
TEST(TextHelpers, SplitStringKeepsEmptyPieces) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {"abc", {"abc"}},
        {" a, b", {" a", " b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out{"kept"};
        SplitString(c.text, ',', out);
        std::vector<std::string> want{"kept"};
        want.insert(want.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(out, want) << c.text;
    }
}

namespace {

// A search box with counting callbacks, its rectangle in pixels.
struct SearchFixture : UiFixture {
    // The callbacks capture this fixture, so it must not be copied or moved. The change callback's
    // answer tells the box whether the search found something.
    SearchFixture() {
        box.SetRect({100, 100, 200, 20}, 0);
        box.SetCallbacks([] {}, [this] {
            ++changed;
            return changedAnswer;
        }, [this] {
            ++next;
            return true;
        }, [this] { ++exits; });
    }
    SearchBox box;
    int changed = 0, next = 0, exits = 0;
    bool changedAnswer = true;
};

}  // namespace

TEST(SearchBox, OpensTypesFindsAndCloses) {
    SearchFixture f;
    Frame(f, f.box, {KeyWith(K::F, false, true)});
    EXPECT_EQ(GetModalFocus(), &f.box);
    EXPECT_EQ(f.box.GetText(), "");
    EXPECT_EQ(f.Spoken(), (std::vector<std::string>{
                              "...", "Type your search. Press enter to cycle through matches and escape to quit.\n"}));

    Frame(f, f.box, {KeyWith(K::A)});
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(f.next, 0);
    // Return and F3 each ask for the next match and leave the text alone, so the change count
    // stays at 1.
    Frame(f, f.box, {KeyWith(K::Return)});
    Frame(f, f.box, {KeyWith(K::F3)});
    EXPECT_EQ(f.changed, 1);
    EXPECT_EQ(f.next, 2);
    EXPECT_EQ(f.exits, 0);
    EXPECT_TRUE(f.box.IsShownOpen());
}

// Keys that follow the closing event in the same frame must have no effect: a second Escape may
// not call the exit callback again, and B may not be typed.
TEST(SearchBox, EscapeAndAClickOutsideCloseOnce) {
    for (bool byClick : {false, true}) {
        SearchFixture f;
        Frame(f, f.box, {KeyWith(K::F, false, true)});
        Frame(f, f.box, {KeyWith(K::A)});
        f.mouse.x = 10;
        f.mouse.y = 10;
        // Drops the speech from opening and typing, so the checks below see only what closing
        // says.
        f.narrator.requests.clear();
        if (byClick)
            Frame(f, f.box, {UiFixture::Mouse(true), KeyWith(K::Escape), KeyWith(K::B)});
        else
            Frame(f, f.box, {KeyWith(K::Escape), KeyWith(K::Escape), KeyWith(K::B)});
        EXPECT_EQ(f.exits, 1) << byClick;
        EXPECT_EQ(f.box.GetText(), "") << byClick;
        EXPECT_EQ(GetModalFocus(), nullptr) << byClick;
        EXPECT_FALSE(f.box.IsShownOpen());
        ASSERT_FALSE(f.Spoken().empty());
        EXPECT_EQ(f.Spoken().back(), "Search exited.\n") << byClick;
    }
}

TEST(SearchBox, AClickInsideKeepsItOpen) {
    SearchFixture f;
    Frame(f, f.box, {KeyWith(K::F, false, true)});
    f.mouse.x = 150;
    f.mouse.y = 110;
    Frame(f, f.box, {UiFixture::Mouse(true)});
    EXPECT_EQ(f.exits, 0);
    EXPECT_EQ(GetModalFocus(), &f.box);
}

TEST(SearchBox, NotFoundStaysUntilALaterMatch) {
    SearchFixture f;
    Frame(f, f.box, {KeyWith(K::F, false, true)});
    f.changedAnswer = false;
    Frame(f, f.box, {KeyWith(K::Z)});
    EXPECT_FALSE(f.box.IsFound());
    Frame(f, f.box, {KeyWith(K::Left)});  // no text change: no callback
    EXPECT_FALSE(f.box.IsFound());
    f.changedAnswer = true;
    // Left put the cursor at 0, so this Backspace removes nothing. End moves it to 1, and the
    // second Backspace deletes "z", which runs the change callback with its new answer.
    Frame(f, f.box, {KeyWith(K::Backspace)});
    Frame(f, f.box, {KeyWith(K::End)});
    Frame(f, f.box, {KeyWith(K::Backspace)});
    EXPECT_TRUE(f.box.IsFound());
}

TEST(SearchBox, ADialogOverTheOpenBoxStopsTyping) {
    SearchFixture f;
    Frame(f, f.box, {KeyWith(K::F, false, true)});
    AskYesNo dialog;
    // The dialog takes modal focus from the open box, which then ignores the key although the
    // frame is handed to it.
    dialog.Ask("Sure", [](bool) {}, true);
    Frame(f, f.box, {KeyWith(K::A)});
    EXPECT_EQ(f.box.GetText(), "");
    EXPECT_EQ(f.changed, 0);
    EXPECT_FALSE(f.box.IsShownOpen());
    // Gives up the focus before the local dialog is destroyed, so that no pointer to it stays
    // behind.
    SetModalFocus(&dialog, false);
}

TEST(SearchBox, AClickOnTheClosedBoxOpensIt) {
    SearchFixture f;
    f.mouse.x = 150;
    f.mouse.y = 110;
    // Press and release arrive in separate frames, and focus is checked only after both.
    Frame(f, f.box, {UiFixture::Mouse(true)});
    Frame(f, f.box, {UiFixture::Mouse(false)});
    EXPECT_EQ(GetModalFocus(), &f.box);
}
