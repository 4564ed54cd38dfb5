/*
 * Asks a yes/no question through a two-item menu and reports the choice to a callback. Ask stores
 * the callback, preselects an item and takes the modal focus; HandleInput then feeds the menu,
 * whose two commands both lead to Answer. Answer tells them apart by the selected index alone, so
 * the selection must be right before it runs.
 */
#include "ui/AskYesNo.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"
#include "ui/DialogFrame.h"

AskYesNo::AskYesNo() {
    m_Menu.m_Parent = this;
    m_YesCommand.Init(&m_Menu, "YES", "", &AskYesNo::Answer, this);
    m_NoCommand.Init(&m_Menu, "NO", "", &AskYesNo::Answer, this);
    m_Menu.AddItem(&m_YesCommand);
    m_Menu.AddItem(&m_NoCommand);
}

// Gives up the modal focus even if the question was never answered, since the dialog is about to
// cease to exist.
AskYesNo::~AskYesNo() { SetModalFocus(this, false); }

void AskYesNo::Ask(std::string question, std::function<void(bool)> onAnswer, bool yesSelected) {
    m_OnAnswer = std::move(onAnswer);
    m_Menu.m_PlayerIndex = m_PlayerIndex;
    m_Menu.SetSelected(yesSelected ? 0 : 1, false);
    SetDialogTitleFont(m_QuestionText);
    m_QuestionText.SetString(question);
    m_Open = true;
    SetModalFocus(this, true);
    NarrateDialogLine(question + ". " + m_Menu.GetNarrationText());
}

void AskYesNo::Answer(void* context) {
    AskYesNo* dialog = static_cast<AskYesNo*>(context);
    // A second answer in the same frame (two keys, two pads) finds it closed.
    if (!dialog->m_Open) return;
    SetModalFocus(dialog, false);
    // Index 0 is YES because the constructor adds that command first.
    if (dialog->m_OnAnswer) dialog->m_OnAnswer(dialog->m_Menu.m_SelectedIndex.load() == 0);
    dialog->m_Open = false;
}

void AskYesNo::HandleInput() {
    if (!m_Open) return;
    m_Menu.HandleInput();
    // The menu may just have answered, in which case a back key of the same frame must not move
    // the selection.
    if (!m_Open) return;
    Game* game = Game::Get();
    if (!game) return;
    bool back = false;
    for (const ControllerEvent& e : game->m_FrameControllerEvents)
        if (!e.released && e.button == 3) back = true;
    for (const sf::Event& e : game->m_FrameEvents)
        if (e.type == sf::Event::KeyPressed && e.key.code == sf::Keyboard::Escape) back = true;
    if (!back) return;
    // Backing out counts as NO: selecting index 1 first makes Answer pass false.
    m_Menu.SetSelected(1, true);
    Answer(this);
}

void AskYesNo::Draw() {
    if (!m_Open) return;
    DrawDialogFrame(204, true, m_QuestionText);
    m_Menu.DrawAt(0.33f, 0.474f);
}
