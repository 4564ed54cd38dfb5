/*
 * Implements a menu row that steps through a list of labelled choices with wrap-around. Keys,
 * controller buttons and Change all lead to the two step methods, which move m_SelectedIndex and
 * finish in AfterChange; there the owner's callback, the refreshed text, the sound and the
 * narration follow in that order. The methods that show or speak the value go through Selected,
 * which returns null for an index outside the list, so they can cope with an empty row.
 */
#include "ui/SelectionItem.h"

#include <SFML/Window/Keyboard.hpp>

#include "ui/Narrator.h"

int SelectionItem::AddChoice(const std::string& label, const std::string& description, const uint32_t* color) {
    // The index starts at 0, so the first choice added is selected at once without a call to
    // SetSelected.
    m_Choices.push_back({label, description, color ? *color : 0xFFFFFFFFu});
    RefreshValueText();
    return static_cast<int>(m_Choices.size()) - 1;
}

void SelectionItem::ClearChoices() {
    m_Choices.clear();
    m_SelectedIndex = 0;
    RefreshValueText();
}

void SelectionItem::SetSelected(int index, bool narrate) {
    // The index is stored unchecked, and neither the change callback nor the sound runs; an index
    // outside the list counts as no selection.
    m_SelectedIndex = index;
    RefreshValueText();
    if (narrate) NarrateValue();
}

const SelectionChoice* SelectionItem::Selected() const {
    if (m_SelectedIndex < 0 || m_SelectedIndex >= static_cast<int32_t>(m_Choices.size())) return nullptr;
    // The pointer leads into the vector, so adding or clearing choices can invalidate it.
    return &m_Choices[static_cast<size_t>(m_SelectedIndex)];
}

std::string SelectionItem::SelectedText() const {
    const SelectionChoice* choice = Selected();
    return choice ? choice->m_Text : std::string();
}

// An index outside the list wraps like one past either end; without choices
// there is nothing to step to.
void SelectionItem::SelectPreviousChoice() {
    const int32_t count = static_cast<int32_t>(m_Choices.size());
    if (count == 0) return;
    const int32_t index = m_SelectedIndex - 1;
    // With 3 choices, stepping back from 0 gives -1 and wraps to 2. A single choice wraps to
    // itself and still runs AfterChange.
    m_SelectedIndex = index < 0 || index >= count ? count - 1 : index;
    AfterChange();
}

void SelectionItem::SelectNextChoice() {
    const int32_t count = static_cast<int32_t>(m_Choices.size());
    if (count == 0) return;
    const int32_t index = m_SelectedIndex + 1;
    m_SelectedIndex = index < 0 || index >= count ? 0 : index;
    AfterChange();
}

void SelectionItem::AfterChange() {
    // The callback sees the new index and runs first, so anything it changes in the row is
    // included in the text and speech below.
    if (m_ChangeCallback) m_ChangeCallback(m_ChangeCallbackContext, this);
    RefreshValueText();
    PlaySettingAdjust();
    NarrateValue();
}

void SelectionItem::RefreshValueText() {
    const auto rows = LockRows();
    PrepareValueText(m_ValueText, m_ScaleMode);
    const SelectionChoice* choice = Selected();
    if (!choice) {
        m_HelpText.SetString(m_Help);
        return;
    }
    m_ValueText.SetColors(sf::Color(choice->m_Color), sf::Color::Transparent);
    m_ValueText.SetString(choice->m_Text);
    // Joined without a separator, so any space between the two must come from m_Help or the
    // description.
    m_HelpText.SetString(m_Help + choice->m_Description);
}

bool SelectionItem::OnKeyPressed(int key) {
    if (key == sf::Keyboard::A || key == sf::Keyboard::Left) {
        SelectPreviousChoice();
        return true;
    }
    if (key == sf::Keyboard::D || key == sf::Keyboard::Tab || key == sf::Keyboard::Right) {
        SelectNextChoice();
        return true;
    }
    return false;
}

bool SelectionItem::OnAction(const ControllerEvent& event) {
    if (event.released) return false;
    if (event.button == 10 || event.button == 16) {
        SelectPreviousChoice();
        return true;
    }
    if (event.button == 11 || event.button == 17) {
        SelectNextChoice();
        return true;
    }
    return false;
}

void SelectionItem::Change(bool towardsLeft) {
    if (towardsLeft)
        SelectPreviousChoice();
    else
        SelectNextChoice();
}

void SelectionItem::NarrateValue() {
    const SelectionChoice* choice = Selected();
    std::string text;
    if (choice) text = choice->m_Description.empty() ? choice->m_Text : choice->m_Text + ", " + choice->m_Description;
    Narrator::Get().Narrate(text, false, true, false);
}

std::string SelectionItem::GetNarrationText() const {
    std::string text = SpokenLabel() + " selection";
    if (const SelectionChoice* choice = Selected()) {
        text += ", selected: " + choice->m_Text;
        if (!choice->m_Description.empty()) text += ", " + choice->m_Description;
    }
    return text + HelpPart() + ", press left and right to change";
}

void SelectionItem::SetFont(FontInfo* font, float size) {
    MenuItem::SetFont(font, size);
    m_ValueText.SetFont(font, size, m_ScaleMode);
    m_ValueFontSet = true;
}
