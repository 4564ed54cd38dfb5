/*
 * Shows a titled list of choices and reports one answer through a callback. Open rebuilds the
 * rows, stores the callback and takes modal focus; HandleInput then feeds the menu, whose rows all
 * lead to Finish, as do Escape and pad button 3 when cancelling is allowed. Finish turns the
 * menu's selected index into the answer, so a cancel must first move the selection to the Cancel
 * row.
 */
#include "ui/GetChoiceFromUser.h"

#include <SFML/Window/Event.hpp>

#include "core/Game.h"
#include "ui/DialogFrame.h"

GetChoiceFromUser::GetChoiceFromUser() { m_Menu.m_Parent = this; }

GetChoiceFromUser::~GetChoiceFromUser() {
    SetModalFocus(this, false);
    m_Menu.Clear();
}

void GetChoiceFromUser::Open(std::string title, const std::vector<std::string>& choices, int selected,
                             bool allowCancel, std::function<void(std::optional<int>)> onResult) {
    m_SkipNextInput = true;
    m_CancelAllowed = allowCancel;
    {
        // The render thread draws the rows under this lock.
        std::lock_guard<std::recursive_mutex> lock(m_Menu.m_Mutex);
        // The menu keeps raw pointers to the commands, so it forgets them before m_Commands
        // destroys them.
        m_Menu.Clear();
        m_Commands.clear();
        for (const std::string& choice : choices) {
            auto command = std::make_unique<MenuCommand>();
            command->Init(&m_Menu, choice, "", &GetChoiceFromUser::Finish, this);
            m_Menu.AddItem(command.get());
            m_Commands.push_back(std::move(command));
        }
        if (allowCancel) {
            auto cancel = std::make_unique<MenuCommand>();
            cancel->InitAndAdd(&m_Menu, "Cancel", "", KeyBinding{}, [this] {
                m_Menu.SetSelected(m_CancelIndex, true);
                Finish(this);
            });
            // Taken before the push, the size is the Cancel row's index: three choices fill 0 to
            // 2, so Cancel is 3.
            m_CancelIndex = static_cast<int32_t>(m_Commands.size());
            m_Commands.push_back(std::move(cancel));
        }
    }
    m_OnResult = std::move(onResult);
    m_Menu.m_PlayerIndex = m_PlayerIndex;
    m_Menu.SetSelected(selected, false);
    SetDialogTitleFont(m_TitleText);
    m_TitleText.SetString(title);
    m_Open = true;
    SetModalFocus(this, true);
    NarrateDialogLine(title + ". " + m_Menu.GetNarrationText());
}

void GetChoiceFromUser::Finish(void* context) {
    GetChoiceFromUser* dialog = static_cast<GetChoiceFromUser*>(context);
    if (!dialog->m_Open) return;
    SetModalFocus(dialog, false);
    const int selected = dialog->m_Menu.m_SelectedIndex.load();
    if (dialog->m_OnResult) {
        // m_CancelIndex keeps its value from an earlier Open, so it counts only when this one
        // allowed cancelling.
        if (dialog->m_CancelAllowed && selected == dialog->m_CancelIndex)
            dialog->m_OnResult(std::nullopt);
        else
            dialog->m_OnResult(selected);
    }
    dialog->m_Open = false;
}

void GetChoiceFromUser::HandleInput() {
    if (!m_Open) return;
    if (m_SkipNextInput) {
        m_SkipNextInput = false;
        return;
    }
    m_Menu.HandleInput();
    // A row may have just finished the dialog, and then back presses of the same frame are left
    // alone.
    if (!m_Open || !m_CancelAllowed) return;
    Game* game = Game::Get();
    if (!game) return;
    bool back = false;
    for (const ControllerEvent& e : game->m_FrameControllerEvents)
        if (!e.released && e.button == 3) back = true;
    for (const sf::Event& e : game->m_FrameEvents)
        if (e.type == sf::Event::KeyPressed && e.key.code == sf::Keyboard::Escape) back = true;
    if (!back) return;
    m_Menu.SetSelected(m_CancelIndex, false);
    Finish(this);
}

void GetChoiceFromUser::Draw() {
    if (!m_Open) return;
    DrawDialogFrame(204, true, m_TitleText);
    m_Menu.DrawAt(0.33f, 0.474f);
}
