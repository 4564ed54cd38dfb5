#pragma once
#include <atomic>
#include <mutex>

#include "graphics/RenderText.h"
#include "ui/BooleanItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/SelectionItem.h"
#include "ui/UIButton.h"

// Held while the pop-up's item list is rebuilt (main thread) and drawn (render thread).
extern std::mutex g_GameSettingsMenuLock;

// The "GAME SETTINGS" pop-up of the mission grid and the arcade list: the
// settings that shape the next race. It copies the Game's values in when it
// opens and back when it closes (and at every GAME MODE change).
class GameSettingsMenu : public Menu {
public:
    GameSettingsMenu();

    void SetUp() override;
    void HandleInput() override;
    void Draw() override;

    void Open();
    void Close();
    bool IsOpen() const { return m_IsOpen.load(std::memory_order_relaxed); }

    void ApplyToGame();
    void RebuildItems();
    static void OnGameModeChanged(void* context, MenuItem* item);

    // The 39 GAME SPEED choices, 10% to 200% in steps of 5; returns the index of 100%.
    static int AddGameSpeedChoices(SelectionItem& item);
    // The choice nearest a speed: a hand-edited speed between two choices must
    // not fall back to 10%.
    static int GameSpeedIndex(double speed);
    static double GameSpeedOfIndex(int index, int defaultIndex);

    int m_DefaultGameSpeedIndex = 18;
    // Read by the render thread.
    std::atomic<bool> m_IsOpen{false};
    RenderText m_TitleText;
    bool m_JustOpened = false;
    SelectionItem m_GameModeItem;
    SelectionItem m_Player2ModeItem;
    SelectionItem m_GameSpeedItem;
    SelectionItem m_BeatCountItem;
    SelectionItem m_BeatDelayItem;
    SelectionItem m_TimingDifficultyItem;
    BooleanItem m_HelperClapItem;
    BooleanItem m_SimplifiedTrackItem;
    MenuCommand m_AccessibilityCommand;
    bool m_AccessibilityRequested = false;
    UIButton m_BackButton;
    bool m_SetUpDone = false;
};
