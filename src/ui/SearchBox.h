#pragma once
#include <atomic>
#include <functional>

#include "graphics/RoundedRectangleShape.h"
#include "ui/TextBox.h"

// The "SEARCH (CTRL-F)" field: Ctrl+F or a click opens it on top of the focus
// stack, typing asks the owner for matches, Return or F3 the next match, Escape
// or a click outside closes it. Closing always empties the text.
class SearchBox : public TextBox {
public:
    SearchBox();

    // The owner sets the rectangle first: the texts take its height.
    void SetCallbacks(std::function<void()> callback1, std::function<bool()> onTextChanged,
                      std::function<bool()> onNextMatch, std::function<void()> onExit);
    void Open();
    void Close();

    void HandleInput() override;
    void Draw() override;
    bool OnMouseReleased() override;

    bool IsFound() const { return m_Found.load(std::memory_order_relaxed); }
    // Whether the box drew itself open in the last frame the main thread saw.
    bool IsShownOpen() const { return m_ShownOpen.load(std::memory_order_relaxed); }

    RenderText m_Title;
    sf::RoundedRectangleShape m_Frame;
    // Stored for the owner; the box raises no event for it.
    std::function<void()> m_Callback1;
    std::function<bool()> m_OnTextChanged;
    std::function<bool()> m_OnNextMatch;
    std::function<void()> m_OnExit;

private:
    void RefreshShownOpen();
    bool MouseIsOver() const;

    std::atomic<bool> m_Found{true};
    // The focus stack is the main thread's; the render thread reads this copy of
    // "the box is the top".
    std::atomic<bool> m_ShownOpen{false};
};
