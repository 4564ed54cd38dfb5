// The mission grid's frame on the render thread: for now the scroll, the
// button states and the pop-ups over the grid.
#include <algorithm>
#include <mutex>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "campaign/RampValue.h"
#include "core/Game.h"

void MissionScreen::Draw() {
    Game& game = *Game::Get();
    // Held all frame: the grid and its missions stay as they are while drawn.
    std::lock_guard<std::recursive_mutex> missions(GlobalMissionMutex());
    if (!g_MissionGrid.empty()) {
        const int64_t now = game.GetClockMilliseconds();
        const int64_t elapsed = now - m_PreviousFrameTime.load(std::memory_order_relaxed);
        int32_t index = SelectedIndex();
        // A stale index counts as the first mission until the update repairs it.
        if (index < 0 || static_cast<size_t>(index) >= g_MissionGrid.size()) index = 0;
        const MissionNode* selected = g_MissionGrid[static_cast<size_t>(index)];
        if (selected) {
            m_ScrollX.store(RampValue(elapsed, 16, m_ScrollX.load(), selected->m_Coordinates[0], 0.1f, 10.0f),
                            std::memory_order_relaxed);
            m_ScrollY.store(RampValue(elapsed, 16, m_ScrollY.load(), selected->m_Coordinates[1], 0.1f, 10.0f),
                            std::memory_order_relaxed);
        }
        m_PreviousFrameTime.store(now, std::memory_order_relaxed);

        bool announcing = false;
        bool shopPrompt = false;
        {
            std::lock_guard<std::mutex> shop(game.m_ShopMutex);
            announcing = !game.m_PendingUnlocks.empty();
            shopPrompt = announcing && game.m_PendingUnlocks.front() == "shop" &&
                         now - m_AnnouncementTime.load(std::memory_order_relaxed) > kAnnouncementMinimumMs;
        }
        const bool interactive =
            !m_LoadoutPanel.IsOpen() && !announcing && !m_GameSettingsMenu.IsOpen() && !m_YesNoDialog.IsOpen();
        m_BackButton.m_Active = interactive;
        m_StartButton.m_Active = interactive;
        m_GameSettingsButton.m_Active = interactive;
        m_SearchBox.m_Active = interactive;
        m_UpgradesButton.m_Active = shopPrompt || (interactive && game.IsShopAvailable());
        bool story = false;
        if (selected) {
            const int tier = game.CurrentMissionDifficulty() ? std::clamp(*game.CurrentMissionDifficulty(), 0, 3) : 1;
            for (int state : selected->m_States) story = story || IsMedalState(state);
            story = story || selected->m_IsEntrance || selected->m_Attempts[tier] != 0;
        }
        m_StartWithStoryButton.m_Active = interactive && story;
        m_CornerLayout.Draw();
    }
    m_LoadoutPanel.Draw();
    m_GameSettingsMenu.Draw();
    m_YesNoDialog.Draw();
    m_WebPageDialog.Draw();
}
