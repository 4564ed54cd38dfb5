/*
 * Draws and drives the row of one stat, in two modes that BuysPerStat tells apart at each key or
 * button press. Normally left and right call Allocate, which leaves it to the car whether a point
 * may move. In a per-stat campaign confirm runs AskPurchase instead, and the answer to its
 * question arrives in OnPurchaseAnswer, with the price carried between them in m_AskedPrice. The
 * row keeps no count of its own: drawing, narration and purchases read the car's m_StatPoints.
 */
#include "story/PointAllocationMenuItem.h"

#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>

#include "campaign/Campaign.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "library/SongSelectionAssets.h"
#include "race/Car.h"
#include "story/Loadout.h"
#include "story/LoadoutDraw.h"
#include "story/LoadoutSounds.h"
#include "story/LoadoutUI.h"
#include "story/StatPoints.h"
#include "ui/Menu.h"

namespace {

bool BuysPerStat() {
    const Campaign* campaign = LoadoutCampaign();
    return campaign && campaign->BuysStatPointsPerStat();
}

}  // namespace

void PointAllocationMenuItem::Init(Menu* menu, Car* car, int stat, const std::string& help) {
    MenuItem::Init(menu, " ", "", nullptr, nullptr);
    m_Car = car;
    m_Stat = stat;
    m_HelpString = help;
    Game* game = Game::Get();
    m_Label.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, LineHeight(), 2);
    m_Label.SetString(StatName(stat));
    m_Help.SetFont(game ? &game->m_FontRobotoMonoLight : nullptr, 0.015f, 2);
    m_Help.SetString(help);
}

void PointAllocationMenuItem::Allocate(bool increase) {
    // The sound plays only when the car accepts the change, so a refused step is silent.
    if (m_Car && m_Car->AllocateStatPoint(m_Stat, increase)) PlaySettingAdjustSound();
}

bool PointAllocationMenuItem::OnKeyPressed(int key) {
    // In per-stat campaigns the left and right keys do nothing; confirm is the only key with an
    // effect.
    if (BuysPerStat()) {
        if (key == sf::Keyboard::Return) AskPurchase();
        return false;
    }
    if (key == sf::Keyboard::A || key == sf::Keyboard::Left) Allocate(false);
    if (key == sf::Keyboard::D || key == sf::Keyboard::Right) Allocate(true);
    return false;
}

bool PointAllocationMenuItem::OnAction(const ControllerEvent& event) {
    // Releases are dropped, so a press and its release move one point, not two.
    if (event.released) return false;
    if (BuysPerStat()) {
        if (event.button == 2) AskPurchase();
        return false;
    }
    if (event.button == 10 || event.button == 16) Allocate(false);
    if (event.button == 11 || event.button == 17) Allocate(true);
    return false;
}

bool PointAllocationMenuItem::OnMouseReleased() {
    float mx = 0.0f, my = 0.0f;
    if (!m_Car || !LoadoutMouse(mx, my)) return false;
    const ScreenRect rect = GetRect();
    // The boundary is the left edge of the first unfilled box. With 2 points it lies at 0.316 +
    // 0.07 = 0.386 from the row's left: a click beyond it adds a point, a click before it takes
    // one away.
    const float boundary = rect.x + 0.316f + 0.035f * static_cast<float>(RelaxedLoad(m_Car->m_StatPoints[m_Stat]));
    Allocate(mx > boundary);
    return false;
}

ScreenRect PointAllocationMenuItem::GetBounds(float x, float y) { return {x, y, 0.63f, LineHeight()}; }

float PointAllocationMenuItem::DrawRow(float x, float y) {
    const float alpha = IsSelected() ? 1.0f : 0.5f;
    Canvas().Text(m_Label, x + 0.05f, y, alpha);
    Game* game = Game::Get();
    if (IsSelected() && game && RelaxedLoad(game->m_NumPlayers) == 1) Canvas().Text(m_Help, x + 0.508f, y, alpha);
    const int32_t rigClass = RigClassInEffect();
    const float t = static_cast<float>(LoadoutNowMs());
    // Swings between 0 and 1 once a second: 0.5 at 0 ms, 1 at 250 ms and 0 at 750 ms.
    const float wave = (std::sin(2.0f * 3.14159265f * t / 1000.0f) + 1.0f) * 0.5f;
    if (rigClass >= 0 && m_Car) {
        const int32_t allocated = RelaxedLoad(m_Car->m_StatPoints[m_Stat]);
        int32_t points[4];
        for (int s = 0; s < 4; ++s) points[s] = RelaxedLoad(m_Car->m_StatPoints[s]);
        const bool pulse = Loadout::PointsRemaining(points, game ? RelaxedLoad(game->m_CurrentCampaign) : nullptr) != 0;
        const float side = LineHeight();
        // Rig class c allows c + 1 points, so class 2 draws three boxes. A negative class draws
        // none.
        for (int32_t k = 0; k <= rigClass; ++k) {
            const ScreenRect box{x + 0.316f + 0.035f * static_cast<float>(k), y, side, side};
            float a = alpha;
            // Box number "allocated" is the next one to fill. It pulses between 25% and 100% of
            // the row's alpha while points remain, and when all boxes are full no index matches.
            if (pulse && k == allocated) a = alpha * (0.25f + 0.75f * std::clamp(wave, 0.0f, 1.0f));
            OutlineLoadoutRect(box, a);
            if (allocated > k) FillLoadoutRect(box, sf::Color(255, 255, 255, static_cast<uint8_t>(a * 255.0f)));
        }
    }
    if (IsSelected()) {
        DrawLoadoutArrow(g_LeftArrowYellowImage, x + 0.296f, y, wave);
        DrawLoadoutArrow(g_RightArrowYellowImage, x + 0.479f, y, wave);
    }
    DrawLoadoutArrow(g_RightArrowGrayImage, x, y, alpha);
    return LineHeight() * 1.5f;
}

std::string PointAllocationMenuItem::GetNarrationText() const {
    const std::string name = StatName(m_Stat);
    const int32_t allocated = m_Car ? m_Car->m_StatPoints[m_Stat] : 0;
    const Game* game = Game::Get();
    const int32_t remaining = m_Car ? Loadout::PointsRemaining(m_Car->m_StatPoints, game ? game->m_CurrentCampaign : nullptr) : 0;
    // The class counts from 0, so the limit read out is one higher, matching the number of boxes
    // drawn.
    return name + " stat point allocation. " + std::to_string(allocated) + " out of " +
           std::to_string(RigClassInEffect() + 1) + " points allocated to " + name + ". " + m_HelpString + " " +
           "you have " + std::to_string(remaining) + " stat points available to spend. " +
           "press left and right to change the number of points allocated for " + name + ". ";
}

void PointAllocationMenuItem::AskPurchase() {
    Game* game = Game::Get();
    Campaign* campaign = LoadoutCampaign();
    int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    if (!campaign || !credits || !m_Car) return;
    std::string refusal;
    // The highest unlocked class h allows h + 1 points: with class 1, a stat holding 1 point may
    // get a second, but one holding 2 is refused.
    if (campaign->HighestUnlockedRigClass() < m_Car->m_StatPoints[m_Stat]) {
        refusal = "can't allocate more points";
    } else {
        const int32_t* p = m_Car->m_StatPoints;
        // The price follows the points in all four stats together, so 2, 1, 0 and 1 points ask for
        // StatPointPrice(4) whichever stat is chosen.
        const int32_t price = StatPointPrice(p[0] + p[1] + p[2] + p[3]);
        if (*credits >= price) {
            LoadoutUI* panel = LoadoutUI::Owning(this);
            if (!panel) return;
            // Kept so that the answer charges the amount named in the question.
            m_AskedPrice = price;
            panel->m_AskYesNo.Ask("PURCHASE A " + StatName(m_Stat) + " POINT FOR " + std::to_string(price) +
                                      " CREDITS?",
                                  [this](bool yes) { OnPurchaseAnswer(yes); }, true);
            return;
        }
        refusal = "not enough credits";
    }
    PlayRefusalSound();
    SayInterrupting(refusal);
}

void PointAllocationMenuItem::OnPurchaseAnswer(bool yes) {
    if (!yes || !m_Car) return;
    Game* game = Game::Get();
    int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    // Every early return comes before the first store, so the point and its payment are applied
    // together or not at all.
    if (!credits) return;
    RelaxedStore(m_Car->m_StatPoints[m_Stat], m_Car->m_StatPoints[m_Stat] + 1);
    RelaxedStore(*credits, *credits - m_AskedPrice);
    PlayPurchaseSound();
}
