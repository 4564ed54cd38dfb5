/*
 * Stateless helpers that give the loadout drawing code its clock, campaign, rig class, text widths
 * and rectangles. The conversions between pixels and window heights use the current window metrics
 * at each call, so results should not be kept across a resize.
 */
#include "story/LoadoutDraw.h"

#include <cctype>
#include <cmath>

#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "graphics/Bitmap.h"
#include "graphics/RenderText.h"
#include "library/LibraryCanvas.h"
#include "ui/Narrator.h"
#include "ui/UIBase.h"

int32_t LoadoutNowMs() {
    const Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

float LoadoutPulse() {
    const float t = static_cast<float>(LoadoutNowMs()) / 1000.0f;
    // Shifts and halves the sine to fit 0 to 1: 1 at a quarter of a second, 0 at three quarters.
    return (std::sin(2.0f * 3.14159265f * t) + 1.0f) * 0.5f;
}

int32_t RigClassInEffect() {
    Game* game = Game::Get();
    const int32_t* tier = game ? game->CurrentRigTier() : nullptr;
    return tier ? *tier : -1;
}

void DrawLoadoutArrow(Bitmap& image, float x, float y, float alpha) {
    Canvas().Image(image, ScreenRect{x, y, 0.02f, 0.02f}, alpha, 0, 2);
}

void FillLoadoutRect(const ScreenRect& layout, sf::Color colour) {
    Canvas().FilledRect(MakeScreenRectFromRect(2, layout), colour);
}

void OutlineLoadoutRect(const ScreenRect& layout, float alpha) {
    Canvas().OutlinedBox(MakeScreenRectFromRect(2, layout), alpha, 0xFFFFFFFFu);
}

float LoadoutTextWidth(const RenderText& text) {
    const WindowMetrics m = CurrentWindowMetrics();
    // Written as a negation so that a NaN height is refused along with zero, before the division.
    if (!(m.H > 0.0f)) return 0.0f;
    return Canvas().WideWidth(text) * m.U / m.H;
}

void SayInterrupting(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

bool LoadoutMouse(float& x, float& y) {
    int mx = 0, my = 0;
    if (!UIBase::GetMousePositionInWindow(mx, my)) return false;
    const WindowMetrics m = CurrentWindowMetrics();
    if (!(m.H > 0.0f)) return false;
    x = (static_cast<float>(mx) - m.Left()) / m.H;
    y = static_cast<float>(my) / m.H;
    return true;
}

Campaign* LoadoutCampaign() {
    Game* game = Game::Get();
    return game ? RelaxedLoad(game->m_CurrentCampaign) : nullptr;
}

std::string UpperText(std::string text) {
    // The cast to unsigned char is required: std::toupper is undefined for negative values other
    // than EOF, which bytes above 127 can be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
