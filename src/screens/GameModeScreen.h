#pragma once
#include <atomic>
#include <climits>
#include <cstdint>

#include "graphics/RenderText.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Screen.h"

// First start of mission mode with narration on: visible or audible cues.
// The mission screen follows one second after the choice.
class GameModeScreen : public Screen {
public:
    GameModeScreen() = default;
    ~GameModeScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "GameModeScreen"; }

    static void OnModeChosen(void* context);
    static void OnBack(void* context);

    RenderText m_TitleText;
    RenderText m_NoteText;
    MenuCommand m_VisibleCommand;
    MenuCommand m_AudibleCommand;
    MenuCommand m_BackCommand;
    Menu m_Menu{0.034f, 1};
    // INT32_MAX until a choice is made. The render thread reads both.
    std::atomic<int32_t> m_ChoiceTime{INT32_MAX};
    std::atomic<int32_t> m_SetUpTime{0};
};
