/*
 * Turns the frame's key presses into edits of a one-line string and speaks each step through the
 * narrator. HandleInput lets the base do its hover work, then takes the presses in order, reading
 * length and cursor afresh for each, so several keys in one frame build on one another. Insert and
 * Erase change the string and its render together under m_TextMutex, and Draw takes the same
 * mutex, so it sees a matching pair. The cursor is a gap between characters, from 0 to the text's
 * length.
 */
#include "ui/TextBox.h"

#include <SFML/Window/Event.hpp>

#include <algorithm>

#include "core/Game.h"
#include "graphics/Draw2D.h"
#include "platform/Clipboard.h"
#include "ui/Narrator.h"
#include "ui/TextHelpers.h"

namespace {

void Say(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// The box keeps one byte per character: only printable ASCII comes in from outside.
std::string PrintableOnly(const std::string& text) {
    std::string out;
    // Line breaks, tabs and the bytes of non-ASCII characters are dropped, not replaced: "a", tab,
    // "b" becomes "ab".
    for (char c : text)
        if (c >= ' ' && c <= '~') out.push_back(c);
    return out;
}

}  // namespace

void TextBox::SetText(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_TextMutex);
        if (&text != &m_Text) m_Text = text;
        m_TextRender.SetString(m_Text);
        m_Cursor = std::clamp<int32_t>(m_Cursor.load(), 0, static_cast<int32_t>(m_Text.size()));
    }
}

std::string TextBox::GetText() const {
    std::lock_guard<std::mutex> lock(m_TextMutex);
    return m_Text;
}

void TextBox::SetCursor(int32_t cursor) {
    std::lock_guard<std::mutex> lock(m_TextMutex);
    m_Cursor = std::clamp<int32_t>(cursor, 0, static_cast<int32_t>(m_Text.size()));
}

void TextBox::Insert(const std::string& piece) {
    std::lock_guard<std::mutex> lock(m_TextMutex);
    // std::string::insert throws for a position past the end, so the cursor is clamped to the
    // length first.
    const int32_t cursor = std::clamp<int32_t>(m_Cursor.load(), 0, static_cast<int32_t>(m_Text.size()));
    m_Text.insert(static_cast<size_t>(cursor), piece);
    m_TextRender.SetString(m_Text);
    // The cursor ends up behind the new piece: "xy" put into "abc" at 1 gives "axybc" and cursor
    // 3.
    m_Cursor = cursor + static_cast<int32_t>(piece.size());
}

// Leaves the cursor alone; Backspace moves it itself, while Delete needs no move.
void TextBox::Erase(size_t at) {
    std::lock_guard<std::mutex> lock(m_TextMutex);
    m_Text.erase(at, 1);
    m_TextRender.SetString(m_Text);
}

void TextBox::HandleInput() {
    UIBase::HandleInput();
    Game* game = Game::Get();
    if (!game) return;
    for (const sf::Event& e : game->m_FrameEvents) {
        if (e.type != sf::Event::KeyPressed) continue;
        const int32_t length = static_cast<int32_t>(m_Text.size());
        const int32_t cursor = m_Cursor.load();
        switch (e.key.code) {
            case sf::Keyboard::V:
                // V without Control leaves the switch and is typed below like other letters; the
                // cases that end in continue skip that step.
                if (!e.key.control) break;
                // Insert locks m_TextMutex itself and the mutex is not recursive, so no lock may
                // be held here.
                Insert(PrintableOnly(platform::GetClipboardText()));
                Say("pasted. ");
                continue;
            case sf::Keyboard::Backspace:
                if (cursor < 1) {
                    Say("at beginning. ");
                } else {
                    // Spoken before Erase, while the character is still in the text. With "abc"
                    // and cursor 2, "b" is spoken and removed and the cursor becomes 1.
                    Say(std::string(1, m_Text[static_cast<size_t>(cursor - 1)]));
                    Erase(static_cast<size_t>(cursor - 1));
                    m_Cursor = cursor - 1;
                }
                continue;
            case sf::Keyboard::End:
                m_Cursor = length;
                Say("at end. ");
                continue;
            case sf::Keyboard::Home:
                m_Cursor = 0;
                Say("at beginning. ");
                continue;
            case sf::Keyboard::Delete:
                if (cursor >= length) {
                    Say("at end. ");
                } else {
                    Say(std::string(1, m_Text[static_cast<size_t>(cursor)]));
                    // The next character slides into the cursor's index, so the cursor stays.
                    Erase(static_cast<size_t>(cursor));
                }
                continue;
            case sf::Keyboard::Left:
                // Speaks the character the cursor passes over: from 2 in "abc" that is "b", as it
                // is for Right from 1.
                Say(cursor < 1 ? std::string("at beginning. ") : std::string(1, m_Text[static_cast<size_t>(cursor - 1)]));
                m_Cursor = std::max(0, cursor - 1);
                continue;
            case sf::Keyboard::Right:
                Say(cursor < length ? std::string(1, m_Text[static_cast<size_t>(cursor)]) : std::string("at end. "));
                m_Cursor = std::min(length, cursor + 1);
                continue;
            default:
                break;
        }
        m_Cursor = std::clamp(m_Cursor.load(), 0, length);
        if (const std::optional<char> c = KeyToChar(e.key.code, e.key.shift)) {
            Say(std::string(1, *c));
            Insert(std::string(1, *c));
        }
    }
}

void TextBox::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    sf::Vector2f at;
    {
        // The main thread edits the text and its render between frames.
        std::lock_guard<std::mutex> lock(m_TextMutex);
        m_TextRender.Draw(m_Rect.x, m_Rect.y, 1.0f);
        if (!m_Text.empty()) {
            at = m_TextRender.GetCharacterPixelPosition(static_cast<size_t>(std::max(0, m_Cursor.load())));
        } else {
            // Empty text has no character to take a position from, so the cursor bar starts at the
            // box's own corner, converted to pixels.
            const ScreenRect corner = MakeScreenRect(m_ScaleMode, m_Rect.x, m_Rect.y, 0.0f, 0.0f);
            at = sf::Vector2f(corner.x, corner.y);
        }
    }
    const float height = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    game->SetPackedColor(255, 255, 255, 255);
    // The bar is two pixels wide, and its height follows the font's size factor and the window's
    // height.
    DrawFilledScreenRect(*game, ScreenRect{at.x, at.y, 2.0f, 2.0f * m_TextRender.m_SizeFactor * height}, 0);
}
