/*
 * Implements a search field that stays closed until Ctrl+F or a click gives it modal focus. While
 * it holds the focus, HandleInput looks for the closing and next-match input first, lets TextBox
 * edit the text, and then reports a changed text to the owner. The owner's callbacks return
 * whether something matched; that result lands in m_Found, and Draw shows the text in red when it
 * is false. Input handling asks GetModalFocus directly, while Draw relies on the copy in
 * m_ShownOpen.
 */
#include "ui/SearchBox.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"
#include "ui/Narrator.h"

namespace {

FontInfo* BoldFont() {
    Game* game = Game::Get();
    return game ? &game->m_FontRajdhaniBold : nullptr;
}

float WindowHeight() {
    Game* game = Game::Get();
    return game ? static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed)) : 0.0f;
}

}  // namespace

SearchBox::SearchBox() {
    m_Title.SetString("SEARCH (CTRL-F)");
    m_Title.SetFont(BoldFont(), 0.025f, m_ScaleMode);
    m_TextRender.SetFont(BoldFont(), 0.025f, m_ScaleMode);
    m_Frame.setFillColor(sf::Color(0, 0, 0, 0));
    m_Frame.setOutlineColor(sf::Color(255, 255, 255, 255));
    m_Frame.setOutlineThickness(1.0f);
    m_Frame.setCornerPointCount(5);
    m_Frame.setCornersRadius(0.004f * WindowHeight());
    m_Frame.setScale(1.0f, 1.0f);
}

void SearchBox::SetCallbacks(std::function<void()> callback1, std::function<bool()> onTextChanged,
                             std::function<bool()> onNextMatch, std::function<void()> onExit) {
    m_Callback1 = std::move(callback1);
    m_OnTextChanged = std::move(onTextChanged);
    m_OnNextMatch = std::move(onNextMatch);
    m_OnExit = std::move(onExit);
    InvokeSetUp();
    m_TextRender.SetFont(BoldFont(), m_Rect.h, m_ScaleMode);
    m_Title.SetFont(BoldFont(), m_Rect.h, m_ScaleMode);
}

void SearchBox::Open() {
    SetText("");
    m_Found = true;
    SetModalFocus(this, true);
    m_ShownOpen = true;
    InterruptNarration() << "Type your search. Press enter to cycle through matches and escape to quit.\n";
}

void SearchBox::Close() {
    SetModalFocus(this, false);
    RefreshShownOpen();
    // The exit callback runs before the text is emptied, so the owner can still read what was
    // searched for.
    if (m_OnExit) m_OnExit();
    SetText("");
    InterruptNarration() << "Search exited.\n";
}

void SearchBox::RefreshShownOpen() { m_ShownOpen = GetModalFocus() == this; }

bool SearchBox::MouseIsOver() const {
    int mx = 0, my = 0;
    // Without a mouse position the answer is no, so a left press then counts as outside and closes
    // the open box.
    if (!GetMousePositionInWindow(mx, my)) return false;
    const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, m_Rect);
    const float fx = static_cast<float>(mx), fy = static_cast<float>(my);
    return r.x <= fx && fx <= r.x + r.w && r.y <= fy && fy <= r.y + r.h;
}

bool SearchBox::OnMouseReleased() {
    Open();
    return true;
}

void SearchBox::HandleInput() {
    // Refreshed ahead of the early returns, so an inactive box also stops being drawn open once it
    // loses the focus.
    RefreshShownOpen();
    if (!m_Active) return;
    Game* game = Game::Get();
    if (!game) return;
    if (GetModalFocus() != this) {
        // Open can come from the key or from the click in the base's handling.
        bool opened = false;
        for (const sf::Event& e : game->m_FrameEvents)
            if (e.type == sf::Event::KeyPressed && e.key.code == sf::Keyboard::F && e.key.control && !opened) {
                Open();
                opened = true;
            }
        if (!opened) UIBase::HandleInput();
        return;
    }
    // Compared after the base has handled the frame, so several typed keys cause one search and
    // keys that leave the text alone cause none.
    const std::string before = GetText();
    for (const sf::Event& e : game->m_FrameEvents) {
        const bool escape = e.type == sf::Event::KeyPressed && e.key.code == sf::Keyboard::Escape;
        const bool clickOutside = e.type == sf::Event::MouseButtonPressed &&
                                  e.mouseButton.button == sf::Mouse::Left && !MouseIsOver();
        if (escape || clickOutside) {
            Close();
            return;
        }
        if (e.type == sf::Event::KeyPressed && (e.key.code == sf::Keyboard::Return || e.key.code == sf::Keyboard::F3) &&
            m_OnNextMatch)
            m_Found = m_OnNextMatch();
    }
    TextBox::HandleInput();
    // If Return and typing share a frame, this result replaces the one from the next-match call.
    if (GetText() != before && m_OnTextChanged) m_Found = m_OnTextChanged();
}

void SearchBox::Draw() {
    Game* game = Game::Get();
    if (!game) return;
    if (m_ShownOpen.load(std::memory_order_relaxed)) {
        m_TextRender.SetColors(m_Found ? sf::Color::White : sf::Color(255, 0, 0, 255), sf::Color(0, 0, 0, 0));
        TextBox::Draw();
    } else {
        m_Title.Draw(m_Rect.x, m_Rect.y, 1.0f);
    }
    const ScreenRect r = MakeScreenRectFromRect(m_ScaleMode, m_Rect);
    const float H = WindowHeight();
    const float widths[2] = {0.005f * H, 0.01f * H};
    const int frames = m_Hovered ? 2 : 1;
    for (int i = 0; i < frames; ++i) {
        // The frame grows by d in total, half on each side: at a window height of 1000 the first
        // is 5 larger, 2.5 per side, and the hover frame 10 larger, 5 per side.
        const float d = widths[i];
        m_Frame.setPosition(r.x - d / 2, r.y - d / 2);
        m_Frame.setSize(sf::Vector2f(r.w + d, r.h + d));
        game->DrawShape(m_Frame, 1.0f, false, nullptr);
    }
}
