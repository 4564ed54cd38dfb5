/*
 * Asks for a line of text in a modal dialog. Open fills the box with the current value, stores the
 * callback and takes modal focus. HandleInput lets the box handle the frame's input, then looks
 * for Return or Escape, and Finish speaks the outcome, gives the focus back and calls the
 * callback.
 */
#include "ui/GetTextFromUser.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"
#include "ui/DialogFrame.h"

GetTextFromUser::GetTextFromUser() {
    m_TextBox.m_Parent = this;
    Game* game = Game::Get();
    // A fixed place: set once here rather than by every draw, so the render thread
    // never writes the rectangle the main thread reads for the mouse.
    m_TextBox.SetRect(ScreenRect{0.33f, 0.474f, 0.1f, 0.025f}, 2);
    m_TextBox.m_TextRender.SetFont(game ? &game->m_FontRajdhaniRegular : nullptr, 0.025f, 2);
}

GetTextFromUser::~GetTextFromUser() { SetModalFocus(this, false); }

void GetTextFromUser::Open(std::string prompt, std::function<void(std::string, bool)> onResult,
                           std::string currentValue) {
    m_OnResult = std::move(onResult);
    m_TextBox.SetText(currentValue);
    // The byte count is the position past the last character: for "120" the cursor goes to 3.
    m_TextBox.SetCursor(static_cast<int32_t>(currentValue.size()));
    SetDialogTitleFont(m_PromptText);
    m_PromptText.SetString(prompt);
    m_SkipNextInput = true;
    NarrateDialogLine(prompt + ". " + "type the new value. the current value is " + currentValue + ". " +
                      "the cursor is at the end. ");
    m_Open = true;
    SetModalFocus(this, true);
}

// A cancel passes the edited text too, not the value given to Open, so the callback must look at
// the flag before using it.
void GetTextFromUser::Finish(bool accepted) {
    const std::string text = m_TextBox.GetText();
    NarrateDialogLine(accepted ? "set to " + text + ". " : std::string("cancelled. "));
    SetModalFocus(this, false);
    if (m_OnResult) m_OnResult(text, accepted);
    m_Open = false;
}

void GetTextFromUser::HandleInput() {
    if (m_SkipNextInput) {
        m_SkipNextInput = false;
        return;
    }
    if (!m_Open) return;
    // The box goes first, so Finish reads the text after this frame's input has reached it.
    m_TextBox.HandleInput();
    Game* game = Game::Get();
    if (!game) return;
    for (const sf::Event& e : game->m_FrameEvents) {
        if (e.type != sf::Event::KeyPressed) continue;
        if (e.key.code == sf::Keyboard::Escape || e.key.code == sf::Keyboard::Return) {
            // The first answer ends the dialog's input for the frame.
            Finish(e.key.code == sf::Keyboard::Return);
            return;
        }
    }
}

void GetTextFromUser::Draw() {
    if (!m_Open) return;
    DrawDialogFrame(204, true, m_PromptText);
    m_TextBox.Draw();
}
