#pragma once
#include <string>
#include <vector>

#include "ui/MenuItem.h"

// A row that steps through a list of named choices.
class SelectionItem : public MenuItem {
public:
    struct Choice {
        std::string m_Text;
        std::string m_Narration;
        int m_Value = 0;
    };

    explicit SelectionItem(std::string text) : MenuItem(std::move(text)) {}

    void ClearChoices() {
        m_Choices.clear();
        m_SelectedIndex = 0;
    }
    void AddChoice(std::string text, std::string narration, int value) {
        m_Choices.push_back({std::move(text), std::move(narration), value});
    }
    // Out-of-range indices are ignored. Narration comes with the narrator.
    void SetSelectedIndex(int index, bool narrate) {
        (void)narrate;
        if (index >= 0 && index < static_cast<int>(m_Choices.size())) m_SelectedIndex = index;
    }
    const std::string& SelectedText() const { return m_Choices.at(static_cast<size_t>(m_SelectedIndex)).m_Text; }

    std::vector<Choice> m_Choices;
    int m_SelectedIndex = 0;
    float m_ArrowSpacing = 0.0f;
};
