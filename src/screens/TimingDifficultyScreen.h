#pragma once
#include <atomic>
#include <climits>
#include <cstdint>

#include "graphics/RenderText.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/Screen.h"

// First start of mission mode: the mission difficulty, which also sets the
// timing difficulty. Narration on leads to the game mode screen, off to the
// mission screen, one second after the choice.
class TimingDifficultyScreen : public Screen {
public:
    TimingDifficultyScreen() = default;
    ~TimingDifficultyScreen() override;
    void SetUp() override;
    void Update() override;
    void Draw() override;
    void Announce() override;
    const char* GetName() const override { return "TimingDifficultyScreen"; }

    static void OnDifficultyChosen(void* context);
    static void OnBack(void* context);

    RenderText m_TitleText;
    RenderText m_NoteText;
    MenuCommand m_StandardCommand;
    MenuCommand m_ChallengeCommand;
    MenuCommand m_UltraCommand;
    MenuCommand m_BackCommand;
    Menu m_Menu{0.034f, 1};
    // INT32_MAX until a choice is made. The render thread reads both.
    std::atomic<int32_t> m_ChoiceTime{INT32_MAX};
    std::atomic<int32_t> m_SetUpTime{0};
};
