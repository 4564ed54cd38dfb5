#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/RenderText.h"
#include "ui/MenuItem.h"

// One choice of a SelectionItem.
struct SelectionChoice {
    std::string m_Text;
    // Added to the row's help while the choice is selected; may be empty.
    std::string m_Description;
    // 0xRRGGBBAA of the value text.
    uint32_t m_Color = 0xFFFFFFFFu;
};

// One of a list of named choices, stepped with wrap-around.
class SelectionItem : public MenuItem {
public:
    SelectionItem() = default;
    // A row labelled before it joins a menu (the Game's own rows).
    explicit SelectionItem(std::string label) : MenuItem(std::move(label)) {}

    // White unless a colour is given. Returns the new choice's index.
    int AddChoice(const std::string& label, const std::string& description, const uint32_t* color = nullptr);
    void ClearChoices();
    // With narrate, speaks the new choice.
    void SetSelected(int index, bool narrate);
    // The selected choice's label, or an empty text when none is selected.
    std::string SelectedText() const;
    void SelectPreviousChoice();
    void SelectNextChoice();

    void RefreshValueText() override;
    bool HasArrows() const override { return true; }
    ScreenRect GetBounds(float x, float y) override { return ArrowBounds(x, y); }
    float DrawRow(float x, float y) override { return DrawValueRow(m_ValueText, x, y); }
    bool OnKeyPressed(int key) override;
    bool OnAction(const ControllerEvent& event) override;
    void Change(bool towardsLeft) override;
    void NarrateValue() override;
    std::string GetNarrationText() const override;
    void SetFont(FontInfo* font, float size) override;

    RenderText m_ValueText;
    std::vector<SelectionChoice> m_Choices;
    int32_t m_SelectedIndex = 0;

private:
    const SelectionChoice* Selected() const;
    void AfterChange();
};
