// The mission requirement panel of the race HUD and the objectives list of the
// mission screens. Render thread.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include "campaign/Campaign.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Draw2D.h"

namespace {

// Takes its argument by value and changes that copy. The cast to unsigned char matters: toupper is
// undefined for negative values, which a plain char above 127 can be. It works byte by byte.
std::string UpperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The cached label of a requirement (made on first use).
RenderText& LabelFor(std::map<const MissionRequirement*, std::unique_ptr<RenderText>>& cache,
                     const MissionRequirement* requirement, FontInfo& font, float size) {
    // The lookup inserts an empty pointer for a new key, and the reference lets the block below
    // fill that same slot. The key is the requirement's address, and text and size are fixed at
    // creation. The two panels use different sizes, hence their separate caches.
    std::unique_ptr<RenderText>& text = cache[requirement];
    if (!text) {
        text = std::make_unique<RenderText>(&font, size, 1);
        text->SetString(UpperCased(requirement->Description()));
    }
    return *text;
}

// The requirement's square: outlined (red when failed), filled inside when a
// medal state is shown.
void DrawStateSquare(Game& game, float x, float y, float side, int state, bool showState) {
    if (state == -2) game.SetPackedColor(255, 0, 0, 255);
    else game.SetPackedColor(255, 255, 255, 255);
    DrawOutlinedRect(game, nullptr, {x, y, side, side}, 1.0f);
    if (showState && IsMedalState(state)) {
        // A side of 10 gives an inset of 1.5 and a filled square of 7, centred in the outline.
        const float inset = 0.15f * side;
        DrawFilledRect(game, nullptr, {x + inset, y + inset, side - 2.0f * inset, side - 2.0f * inset});
    }
    // The packed colour is state kept in the game, so it goes back to white for whatever is drawn
    // next.
    game.SetPackedColor(255, 255, 255, 255);
}

// Falls back to difficulty 0 when the game has no difficulty to point to.
int CurrentDifficulty(Game& game) {
    const int32_t* difficulty = game.CurrentMissionDifficulty();
    return difficulty ? RelaxedLoad(*difficulty) : 0;
}

}  // namespace

// Returns the height used below y, as a fraction of the window height, so a caller can place the
// next item. It is 0 without a mission, and also with an empty requirement list, although the
// heading has been drawn by then.
float Game::DrawMissionRequirements(float x, float y) {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return 0.0f;
    // Held until the method returns, because the loop uses the mission's list and raw pointers
    // into it. Being recursive, it can be taken again by the same thread.
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    m_MissionLabelText.Draw(x, y, 1.0f);
    const RequirementList& list = mission->RequirementsFor(CurrentDifficulty(*this));
    if (list.empty()) return 0.0f;
    Car& rig = m_PlayerCars[0];
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    // The layout is centred in the window and cut to a whole pixel: W = 1921 and U = 1600 give
    // 160.5, so left is 160.
    const float left = static_cast<float>(static_cast<int>(W / 2.0f - U / 2.0f));
    float row = y + 0.029166667f;
    for (const auto& owned : list) {
        MissionRequirement* requirement = owned.get();
        const int state = requirement->Evaluate(rig);
        // Squares are placed in pixels and texts in fractions, so x is scaled by U and shifted by
        // left here. The side uses U for both directions, which keeps it square. With U = 1920 the
        // square starts 14 pixels in and is 14 wide, and the label starts at 39.
        DrawStateSquare(*this, U * (x + 0.0072916667f) + left, H * row, U * 0.0072916667f, state, true);
        RenderText& label = LabelFor(m_RequirementLabels, requirement, m_FontRobotoMonoLight, 0.010833333f);
        label.Draw(x + 0.0203125f, row, 1.0f);
        row += label.GetNormalizedHeight() * 1.5f;
        // DrawProgress draws below the label and returns the height it took, so the next row moves
        // down by that much.
        row += requirement->DrawProgress(x + 0.0203125f, row, rig);
    }
    return row - y;
}

// Unlike the race panel, an empty list does not end this method: the boost notice and the bonus
// objectives can still follow. The result is again the height used, as a fraction of the window
// height.
float Game::DrawMissionObjectives(float x, float y, bool showStates) {
    MissionNode* mission = t_CurrentMission;
    if (!mission) return 0.0f;
    std::lock_guard<std::recursive_mutex> lock(GlobalMissionMutex());
    const int difficulty = CurrentDifficulty(*this);
    const RequirementList& list = mission->RequirementsFor(difficulty);
    Car& rig = m_PlayerCars[0];
    const float W = static_cast<float>(m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(m_windowHeight.load(std::memory_order_relaxed));
    const float U = static_cast<float>(m_LayoutWidth.load(std::memory_order_relaxed));
    const float left = static_cast<float>(static_cast<int>(W / 2.0f - U / 2.0f));
    float row = y;
    if (!list.empty()) {
        m_MissionObjectivesText.SetString(list.size() == 1 ? "MISSION OBJECTIVE" : "MISSION OBJECTIVES");
        m_MissionObjectivesText.Draw(x, y, 1.0f);
        row = y + 2.0f * m_MissionObjectivesText.GetNormalizedHeight();
        for (const auto& owned : list) {
            MissionRequirement* requirement = owned.get();
            // Evaluate runs even when showStates is false, since a failed requirement still gets
            // its red outline.
            DrawStateSquare(*this, U * (x + 0.0072916667f) + left, H * row, U * 0.0072916667f,
                            requirement->Evaluate(rig), showStates);
            RenderText& label = LabelFor(m_ObjectiveLabels, requirement, m_FontRobotoMonoLight, 0.013f);
            label.Draw(x + 0.0203125f, row, 1.0f);
            // The right side is worked out before row changes, so DrawMedals receives the label's
            // own height on the screen, not the line below it.
            row += 1.5f * label.GetNormalizedHeight() + requirement->DrawMedals(x + 0.0203125f, row, rig);
        }
    }
    if (m_CurrentCampaign && !IsBoostAllowed() && !mission->m_BoostEnabled) {
        m_BoostNotAvailableText.Draw(x + 0.024375f, row + 0.013f, 1.0f);
        row += 0.013f;
    }
    const std::vector<MissionRequirement*> bonus = mission->BonusObjectivesFor(difficulty);
    if (!bonus.empty()) {
        m_BonusObjectivesText.SetString(bonus.size() == 1 ? "BONUS OBJECTIVE" : "BONUS OBJECTIVES");
        m_BonusObjectivesText.Draw(x, row, 1.0f);
        row += 2.0f * m_BonusObjectivesText.GetNormalizedHeight();
        // Bonus labels are few and change with the mission: made for this draw.
        for (const MissionRequirement* objective : bonus) {
            // Bonus objectives are not evaluated here; their completed flag is turned into a
            // state. Neither value is -2, so the outline stays white.
            DrawStateSquare(*this, U * (x + 0.0072916667f) + left, H * row, U * 0.0072916667f,
                            objective->m_Completed ? 0 : -1, true);
            RenderText label(&m_FontRobotoMonoLight, 0.013f, 1);
            label.SetString(BonusObjectiveLabel(*objective));
            label.Draw(x + 0.0203125f, row, 1.0f);
            // The floor keeps rows apart when a label measures less than one text size: the step
            // is at least 1.5 * 0.013 = 0.0195.
            row += 1.5f * std::max(label.GetNormalizedHeight(), 0.013f);
        }
    }
    return row - y;
}
