/*
 * Turns race values into the HUD's texts, rectangles, alphas, colours and show-or-hide decisions.
 * The functions keep no state of their own and can be called in any order; results are returned or
 * written through reference parameters such as the timeline mode and the text alpha. The marker's
 * side flag belongs to the caller and must be kept between calls, because MarkerSideX reads it as
 * well as updating it. Where an input could give a zero divisor or a value that is not finite,
 * several of them fall back to a fixed result.
 */
#include "render/HudLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

std::string FormatRaceClock(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    // Whole milliseconds first, so 59.9996 s does not read 0'60"000.
    const double totalMs = std::min(std::floor(seconds * 1000.0 + 1e-6), static_cast<double>(INT_MAX));
    const long long ms = static_cast<long long>(totalMs);
    char text[48];
    std::snprintf(text, sizeof text, "%lld'%02lld\"%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return text;
}

std::string FormatAccuracy(float accuracy) {
    if (!std::isfinite(accuracy)) accuracy = 0.0f;
    char text[48];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(accuracy) * 100.0);
    return text;
}

int SpeedPercent(float speedFactor) {
    if (speedFactor == 0.0f || !std::isfinite(speedFactor)) return 0;
    const double value = 100.0 / static_cast<double>(speedFactor);
    if (!std::isfinite(value)) return 0;
    // The cast truncates, so a factor of 1.5 gives 66. Clamping comes first because converting a
    // double outside the int range is undefined.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string FormatSpeedValue(float speedFactor) { return std::to_string(SpeedPercent(speedFactor)) + "% "; }

float HudLeftEdge(float windowWidth, float layoutWidth) {
    if (layoutWidth <= 0.0f) return 0.0f;
    // A window 1920 wide with a layout width of 1728 gives about -0.056.
    return (windowWidth - layoutWidth) * -0.5f / layoutWidth;
}

float HudAlpha(float cameraHeight) { return 1.0f - std::clamp((cameraHeight - 10.0f) / 40.0f, 0.0f, 1.0f); }

float SafeFraction(float numerator, float denominator) {
    if (denominator == 0.0f) return 0.0f;
    const float f = numerator / denominator;
    return std::isfinite(f) ? f : 0.0f;
}

bool ShowsLeaderboardRank(int players, bool editing, int rank) { return players == 1 && !editing && rank != -1; }

ScreenRect TimelineLayout(int players, bool speedRace, float e, int& mode) {
    if (players == 2) {
        mode = 2;
        return {0.563f, 0.033333335f, 0.476f, 0.014166667f};
    }
    mode = 1;
    return {e + (speedRace ? 0.063541666f : 0.016666668f), 0.033333335f, 0.296f, 0.014166667f};
}

float TimelineMedalX(const ScreenRect& timeline, float fraction) {
    // The fraction is held at 0 or above because pow of a negative base with this exponent is NaN.
    // Taking off half the bar's height centres a square medal of that height on its point.
    return timeline.x - timeline.h / 2.0f + std::pow(std::max(fraction, 0.0f), 0.975f) * timeline.w;
}

bool BoostPromptReady(const BoostPromptState& state) {
    if (state.hyperDrift) return false;
    // The capacity test keeps an empty weapon hidden: with both values 0 the comparison alone
    // would be true.
    if (state.backtraceWeapon) return state.capacity > 0.0f && state.boostPower >= state.capacity;
    return state.songTime > 0.0f && (state.missionTutorial || state.rigLevel == 0) && state.boostReady &&
           SafeFraction(state.boostPower, state.capacity) > 0.7f;
}

BoostPromptLabel ChooseBoostPromptLabel(const BoostPromptState& state) {
    if (state.backtraceWeapon) return BoostPromptLabel::Fire;
    if (state.hyperTutorial || !state.boostPromptFlag) return BoostPromptLabel::Hyper;
    return BoostPromptLabel::Boost;
}

bool ShowsBoostActivated(int64_t trackTime, int64_t activatedTime, bool paused) {
    const int64_t since = trackTime - activatedTime;
    return !paused && since > 0 && since < 44100;
}

float TutorialResetAlpha(bool active, int64_t sinceStart, int32_t sinceEndMs, float& textAlpha) {
    textAlpha = 0.0f;
    if (active) {
        textAlpha = 1.0f;
        return std::clamp(static_cast<float>(sinceStart) / 44100.0f, 0.0f, 1.0f) * 255.0f;
    }
    if (sinceEndMs < 0 || sinceEndMs >= 2000) return 0.0f;
    // At 1500 ms after the end this gives 127.5, and the text alpha follows at 0.5. Note the
    // units: the start is counted in samples, the end in milliseconds.
    const float alpha = 255.0f - std::clamp((static_cast<float>(sinceEndMs) - 1000.0f) / 1000.0f, 0.0f, 1.0f) * 255.0f;
    textAlpha = alpha / 255.0f;
    return alpha;
}

bool RivalMarkerShown(bool wrecked, bool racer, int64_t aheadOfSong, int64_t behindPlayer) {
    if (wrecked) return false;
    if (!racer && aheadOfSong > 132300) return false;
    return behindPlayer <= 220500;
}

float MarkerSideX(float x, float aspect, bool& left) {
    if (aspect <= 0.0f) aspect = 1.0f;
    // The dead zone stops the marker from flickering between sides near the centre. At aspect 1.6
    // it runs from about 0.484 to 0.516, and an x of 0.49 keeps the previous side.
    if (x < 0.5f - 0.025f / aspect) left = true;
    else if (x > 0.5f + 0.025f / aspect) left = false;
    return left ? x - 0.15f / aspect : x + 0.15f / aspect;
}

void ClampMarkerToWindow(float& x, float& y, float width, float height, float u) {
    const float cx = width / 2.0f, cy = height / 2.0f;
    const float dx = x - cx, dy = y - cy;
    const float hx = std::max(cx - u, 0.0f), hy = std::max(cy - u, 0.0f);
    // The smaller of the two axis scales applies to both offsets, which keeps the direction. In a
    // 1000 x 500 window with margin 50, the point (1400, 250) is scaled by 0.5 to (950, 250). A
    // point that is not finite goes to the centre.
    float scale = 1.0f;
    if (std::fabs(dx) > hx && dx != 0.0f) scale = std::min(scale, hx / std::fabs(dx));
    if (std::fabs(dy) > hy && dy != 0.0f) scale = std::min(scale, hy / std::fabs(dy));
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        x = cx;
        y = cy;
        return;
    }
    x = cx + dx * scale;
    y = cy + dy * scale;
}

std::vector<BarSegment> HealthBarSegments(float displayed, float health, const glm::vec4& fill) {
    // With 0.8 displayed and a health of 0.5 the fill covers 0 to 0.5 and red covers 0.5 to 0.8.
    // Equal values give a single segment.
    if (displayed > health) return {{0.0f, health, fill}, {health, displayed, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)}};
    if (health > displayed) return {{0.0f, displayed, fill}, {displayed, health, glm::vec4(1.0f)}};
    return {{0.0f, displayed, fill}};
}

glm::vec4 BoostBackgroundColour(int64_t sinceBoost, const glm::vec4& healthBackground) {
    const float f = std::clamp(static_cast<float>(sinceBoost) / 44100.0f, 0.0f, 1.0f);
    return glm::vec4(1.0f) + (healthBackground - glm::vec4(1.0f)) * f;
}

int PromptBindingAction(int action) { return action == 10 ? 9 : action; }

float KeyTextScale(size_t characters, float rectHeight, float pixelHeight, float pixelWidth) {
    if (pixelHeight <= 0.0f || pixelWidth <= 0.0f) return 0.0f;
    // For a rectangle 40 high, a two-character name 20 pixels tall gets scale 1, and a longer name
    // 100 pixels wide gets 0.4.
    return characters < 3 ? rectHeight / (2.0f * pixelHeight) : rectHeight / pixelWidth;
}
