/*
 * Sells points for the campaign's shared pool and shows how many are left to spread. Confirm or a
 * click leads to AskPurchase, which either refuses or puts a question on the panel; on a yes,
 * OnPurchaseAnswer takes the credits, raises m_StatPointsBought, saves and narrates. That count
 * sets the next price and, once it reaches kMaxStatPointsBought, disables the row. DrawRow
 * compares the current figures with the last ones shown, so a purchase reaches the texts at the
 * next draw.
 */
#include "story/PointsRemainingMenuItem.h"

#include <SFML/Window/Keyboard.hpp>

#include <cmath>

#include "campaign/Campaign.h"
#include "campaign/Progress.h"
#include "core/Game.h"
#include "core/Logger.h"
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

int32_t StatPointsBought() {
    const Campaign* campaign = LoadoutCampaign();
    return campaign ? RelaxedLoad(campaign->m_StatPointsBought) : 0;
}

// Without a game or a campaign balance this reads as 0, so AskPurchase refuses whenever the price
// is above 0.
int32_t CampaignCredits() {
    Game* game = Game::Get();
    const int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    return credits ? RelaxedLoad(*credits) : 0;
}

}  // namespace

void PointsRemainingMenuItem::Init(Menu* menu, Car* car, LoadoutUI* owner) {
    MenuItem::Init(menu, " ", "", nullptr, nullptr);
    m_Car = car;
    m_Owner = owner;
    Game* game = Game::Get();
    m_StatusText.SetFont(game ? &game->m_FontRobotoMonoLight : nullptr, 0.016f, 2);
    m_PurchaseText.SetFont(game ? &game->m_FontRajdhaniBold : nullptr, LineHeight(), 2);
    m_Prompt.SetLayout({0.0f, 0.0f, LineHeight(), LineHeight()}, 2, KeyBinding{sf::Keyboard::Return}, -1, 2);
    // Real counts do not come near this value, so the first DrawRow finds a difference and builds
    // both texts.
    m_ShownRemaining = m_ShownBought = -1000;
    // All ten bought already: nothing more to offer.
    m_Disabled = StatPointsBought() >= kMaxStatPointsBought;
}

bool PointsRemainingMenuItem::OnKeyPressed(int key) {
    if (key != sf::Keyboard::Return) return false;
    AskPurchase();
    return true;
}

bool PointsRemainingMenuItem::OnAction(const ControllerEvent& event) {
    if (event.released || event.button != 2) return false;
    AskPurchase();
    return true;
}

bool PointsRemainingMenuItem::OnMouseReleased() {
    AskPurchase();
    return false;
}

void PointsRemainingMenuItem::AskPurchase() {
    LoadoutUI* panel = LoadoutUI::Owning(this);
    Campaign* campaign = LoadoutCampaign();
    const int32_t bought = StatPointsBought();
    const int32_t price = StatPointPrice(bought);
    // The panel is tested first because the next condition reads through it. Only player 0's panel
    // may buy, and credits equal to the price are enough.
    if (!panel || panel->m_Player != 0 || !campaign || bought >= kMaxStatPointsBought || CampaignCredits() < price) {
        PlayRefusalSound();
        return;
    }
    panel->m_AskYesNo.Ask("PURCHASE A POINT FOR " + std::to_string(price) + " CREDITS?",
                          [this](bool yes) { OnPurchaseAnswer(yes); }, true);
    Logger::Get() << "LOADOUT: purchased a stat point\n";
}

void PointsRemainingMenuItem::OnPurchaseAnswer(bool yes) {
    if (!yes) {
        PlayMenuSelectionSound();
        return;
    }
    Game* game = Game::Get();
    Campaign* campaign = LoadoutCampaign();
    int32_t* credits = game ? game->CurrentCampaignCredits() : nullptr;
    if (!campaign || !credits) return;
    // Taken from the count before it is raised: with 3 points bought the charge is
    // StatPointPrice(3), the figure shown in the question. Raising the count first would charge
    // for the point after it.
    const int32_t price = StatPointPrice(campaign->m_StatPointsBought);
    RelaxedStore(*credits, *credits - price);
    RelaxedStore(campaign->m_StatPointsBought, campaign->m_StatPointsBought + 1);
    // Saved after both stores, so that the progress written holds the payment and the point
    // together.
    SaveProgress(false);
    PlayPurchaseSound();
    const int32_t bought = campaign->m_StatPointsBought;
    std::string text = "purchased. ";
    if (bought == kMaxStatPointsBought) text += "you have purchased all available stat points. ";
    text += "you currently have " + std::to_string(bought) + " stat points and " + std::to_string(*credits) +
            " credits.";
    SayInterrupting(text);
    if (bought >= kMaxStatPointsBought) {
        m_Disabled = true;
        // The row is now disabled, so the selection moves to the row above; at index 0 there is
        // none to move to.
        if (m_Menu && m_Index > 0) m_Menu->SetSelected(m_Index - 1, false);
    }
}

float PointsRemainingMenuItem::DrawRow(float x, float y) {
    SetRect({x, y, 0.63f, 0.072f}, kKeepScaleMode);
    const Game* game = Game::Get();
    const Campaign* campaign = LoadoutCampaign();
    const int32_t bought = StatPointsBought();
    // Stays all zero without a car, so every bought point then counts as unspent.
    int32_t points[4] = {};
    if (m_Car)
        for (int s = 0; s < 4; ++s) points[s] = RelaxedLoad(m_Car->m_StatPoints[s]);
    const int32_t remaining = Loadout::PointsRemaining(points, campaign);
    // The strings are rebuilt only when a figure has changed, not on each frame.
    if (remaining != m_ShownRemaining || bought != m_ShownBought) {
        m_ShownRemaining = remaining;
        m_ShownBought = bought;
        m_StatusText.SetString("POINTS REMAINING: " + std::to_string(remaining) + " / " + std::to_string(bought));
        m_PurchaseText.SetString("PURCHASE A POINT (" + std::to_string(StatPointPrice(bought)) + " CREDITS)");
    }
    (void)game;
    const float alpha = IsSelected() ? 1.0f : 0.5f;
    float purchaseAlpha = alpha;
    // Until the first point is bought, the offer fades between nothing and the row's full alpha to
    // draw the eye, one cycle taking 2 pi * 300, or about 1885 ms.
    if (bought == 0)
        purchaseAlpha = alpha * (std::sin(static_cast<float>(LoadoutNowMs()) / 300.0f) + 1.0f) * 0.5f;
    Canvas().Text(m_StatusText, x + 0.05f, y, 0.5f);
    Canvas().Text(m_PurchaseText, x + 0.051f, y + 0.027f, purchaseAlpha);
    if (IsSelected() && bought < kMaxStatPointsBought) {
        // Measured from the text's current width, since the price in it changes and the prompt
        // must stay just behind the last letter.
        const float px = x + 0.051f + LoadoutTextWidth(m_PurchaseText) + 0.017f;
        m_Prompt.SetLayout({px, y + 0.027f, LineHeight(), LineHeight()}, 2, KeyBinding{sf::Keyboard::Return}, -1, 2);
        Canvas().Step("points prompt", [this, alpha] { m_Prompt.Draw(alpha); });
    }
    if (!m_Disabled) DrawLoadoutArrow(g_RightArrowGrayImage, x, y + 0.027f, alpha);
    return 0.072f;
}

std::string PointsRemainingMenuItem::GetNarrationText() const {
    const Campaign* campaign = LoadoutCampaign();
    // This count prices the next point as AskPurchase does, so the narration and the question name
    // the same figure.
    const int32_t bought = campaign ? campaign->m_StatPointsBought : 0;
    return "purchase a stat point for " + std::to_string(StatPointPrice(bought)) + " credits. " +
           "you currently have " + std::to_string(bought) + " stat points and " + std::to_string(CampaignCredits()) +
           " credits. " + "press [confirmbutton] to purchase.";
}
