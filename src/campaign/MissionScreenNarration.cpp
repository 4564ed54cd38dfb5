// What the mission grid says: its announcement, its help and the selected mission.
#include <mutex>

#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "ui/Narrator.h"

std::string MissionScreen::DescribeSelectedMission() const {
    if (g_MissionGrid.empty()) return {};
    int32_t index = SelectedIndex();
    // Announce may run before the first update repairs a stale index.
    if (index < 0 || static_cast<size_t>(index) >= g_MissionGrid.size()) index = 0;
    const MissionNode* mission = g_MissionGrid[static_cast<size_t>(index)];
    return mission ? mission->m_Title : std::string();
}

void MissionScreen::AnnounceHeld() {
    std::string text = "Mission selection.  ";
    if (const std::optional<std::string> unlock = UnlockNarration())
        text += *unlock;
    else
        text += DescribeSelectedMission();
    Narrator::Get().Narrate(text, false, true, false);
}

void MissionScreen::Announce() {
    Game& game = *Game::Get();
    std::lock_guard<std::mutex> lock(game.m_ShopMutex);
    AnnounceHeld();
}

void MissionScreen::NarrateHelp() { Narrator::Get().Narrate(DescribeSelectedMission(), false, true, false); }
