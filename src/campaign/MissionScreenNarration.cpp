// What the mission grid says: its announcement, its help and the selected mission.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "campaign/MissionScreen.h"
#include "core/Game.h"
#include "ui/Narrator.h"

namespace {

// Clamped to 0..3 because the result indexes the per-tier arrays below; a current tier of 5 would
// be spoken as tier 3.
int NarrationTier() { return std::clamp(CurrentMissionTier(), 0, 3); }

// A standard-only mission reports its tier 1 state whichever tier is chosen, so the words do not
// change with the difficulty.
int NarrationStateAt(const MissionNode& m, int tier) { return m.m_StandardDifficultyOnly ? m.m_States[1] : m.m_States[tier]; }

}  // namespace

// Two decimals are kept even for whole numbers: 45.678 gives 45.68 and 100 gives 100.00.
std::string FormatPercent(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(percent));
    return text;
}

// Builds a fragment without a closing full stop, which AnnounceHeld and HelpText set into their
// own sentences. An empty grid or a null entry gives an empty string, and both callers still speak
// the rest.
std::string MissionScreen::DescribeSelectedMission() const {
    if (g_MissionGrid.empty()) return {};
    int32_t index = SelectedIndex();
    // Announce may run before the first update repairs a stale index.
    if (index < 0 || static_cast<size_t>(index) >= g_MissionGrid.size()) index = 0;
    const MissionNode* m = g_MissionGrid[static_cast<size_t>(index)];
    if (!m) return {};
    const int tier = NarrationTier();
    Game* game = Game::Get();
    const Campaign* campaign = game ? game->m_CurrentCampaign : nullptr;
    std::string text = m->m_Title;
    if (campaign && campaign->m_RandomLayout)
        text += " at " + std::to_string(m->m_LayoutColumn) + " " + std::to_string(m->m_LayoutRow);
    if (m->IsTutorial()) text += ", a tutorial";
    // Offsets from the mission's own coordinates, in the same order as kWords, so a smaller second
    // coordinate means above. A mission at (4, 6) is probed at (4, 3), (4, 9), (2, 6) and (6, 6).
    // Reordering one table without the other would speak wrong directions.
    static constexpr float kProbes[4][2] = {{0.0f, -3.0f}, {0.0f, 3.0f}, {-2.0f, 0.0f}, {2.0f, 0.0f}};
    static constexpr const char* kWords[4] = {"above ", "below ", "to the left ", "to the right "};
    bool present[4] = {};
    int count = 0;
    for (int d = 0; d < 4; ++d) {
        present[d] = FindNearestNavigableMission(this, m->m_Coordinates[0] + kProbes[d][0],
                                                 m->m_Coordinates[1] + kProbes[d][1], 2.0f) >= 0;
        count += present[d] ? 1 : 0;
    }
    // With ranked rivals the rating is spoken in place of a medal, so the state is not looked at.
    if (m->m_RankedRivals) {
        text += ", your rating is " + std::to_string(m->m_Ranks[tier]);
    } else {
        switch (NarrationStateAt(*m, tier)) {
            case 0: text += ", bronze medal"; break;
            case 1: text += ", silver medal"; break;
            case 2: text += ", gold medal"; break;
            default: text += ", not yet complete"; break;
        }
    }
    int bonus = 0, achieved = 0;
    for (const auto& objective : m->m_OptionalRequirements) {
        if (!objective || objective->m_Tier != tier) continue;
        ++bonus;
        achieved += objective->m_Completed ? 1 : 0;
    }
    // One phrase covers all objectives of the tier: one achieved out of two still says not
    // complete, and a tier without objectives says nothing.
    if (bonus > 0) text += achieved == bonus ? " and bonus objective complete" : " and bonus objective not complete";
    if (count > 0) {
        text += count == 1 ? ", there is a mission " : ", there are missions ";
        for (int d = 0; d < 4; ++d)
            if (present[d]) text += kWords[d];
    }
    return text;
}

// The caller must already hold m_ShopMutex, and Game::Get() must not be null. Pending unlocks are
// spoken first and replace the usual announcement; when UnlockNarration has no text for them, the
// usual one follows.
void MissionScreen::AnnounceHeld() {
    Game& game = *Game::Get();
    if (!game.m_PendingUnlocks.empty()) {
        if (const std::optional<std::string> unlock = UnlockNarration()) {
            Narrator::Get().Narrate("Mission selection.  " + *unlock, false, true, false);
            return;
        }
    }
    const std::string text = "Mission selection, a grid of missions, " + MissionDifficultyName(NarrationTier()) +
                             " difficulty" + ", selected " + DescribeSelectedMission() + ". [helpbutton] for more.";
    Narrator::Get().Narrate(text, false, true, false);
}

// Takes the lock that AnnounceHeld expects. The mutex is not recursive, so code already holding it
// has to call AnnounceHeld instead.
void MissionScreen::Announce() {
    Game& game = *Game::Get();
    std::lock_guard<std::mutex> lock(game.m_ShopMutex);
    AnnounceHeld();
}

std::string MissionScreen::HelpText() const {
    Game& game = *Game::Get();
    const int tier = NarrationTier();
    std::string text = "selected " + DescribeSelectedMission() + ", ";
    text += MissionDifficultyName(tier) + " difficulty is " +
            FormatPercent(m_CompletionPercent[tier].load(std::memory_order_relaxed)) + "% complete. ";
    int counts[4] = {};  // gold, silver, bronze, not achieved
    int bonus = 0, achieved = 0;
    for (const auto& m : GetCampaignMissions()) {
        if (!m) continue;
        // The counts run from gold down while the states run up, so state 2 goes to slot 0. A
        // state outside -1..2 is left out of the four counts.
        switch (NarrationStateAt(*m, tier)) {
            case 2: ++counts[0]; break;
            case 1: ++counts[1]; break;
            case 0: ++counts[2]; break;
            case -1: ++counts[3]; break;
            default: break;
        }
        for (const auto& objective : m->m_OptionalRequirements) {
            if (!objective || objective->m_Tier != tier) continue;
            ++bonus;
            achieved += objective->m_Completed ? 1 : 0;
        }
    }
    static constexpr const char* kCountWords[4] = {" gold, ", " silver, ", " bronze, ", " incomplete, "};
    // Zero counts are left out: 3 gold, 0 silver, 1 bronze and 5 unfinished read as "3 gold, 1
    // bronze, 5 incomplete, ". The bonus line after it is spoken even at 0 out of 0.
    for (int i = 0; i < 4; ++i)
        if (counts[i] != 0) text += std::to_string(counts[i]) + kCountWords[i];
    text += std::to_string(achieved) + " out of " + std::to_string(bonus) + " bonus objectives. ";
    text += "press [confirmbutton] to start the mission, press a direction to select another mission, ";
    text += game.m_LastInputDevice.load(std::memory_order_relaxed) == 1
                ? "press the right stick up and down to select missions, "
                : "press j and k to select missions, ";
    text += "press [changemissiondifficulty] to change the mission difficulty, press [backbutton] to go back. press "
            "[SHOP] to open upgrades. press [startwithstory] to play the mission with the story. press control f to "
            "search. ";
    return text;
}

void MissionScreen::NarrateHelp() { Narrator::Get().Narrate(HelpText(), false, true, false); }
