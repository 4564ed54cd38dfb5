/*
 * Turns a count of ticks, 60 to the second, into a medal state, spoken seconds and a meter.
 */
#include "campaign/requirements/StabilityTicks.h"

#include "campaign/RequirementMeter.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "library/LibraryCanvas.h"
#include "ui/Narrator.h"

int StabilityState(int32_t ticks, int32_t seconds) {
    // Whole seconds only: with `seconds` at 20, 2399 ticks are 39 seconds and silver, 2400 are
    // gold.
    const int64_t s = int64_t{ticks / 60} - seconds;
    if (s >= 20) return 2;
    if (s >= 10) return 1;
    return s >= 0 ? 0 : -1;
}

void CountStabilityTick(RelaxedValue<int32_t>& ticks, int32_t seconds) {
    // Read and write are separate steps, so one thread at a time may count.
    const int32_t now = ticks + 1;
    ticks = now;
    const int32_t b = now / 60;
    // The middle test holds only on the tick that completes a second: tick 120 says "2 seconds.",
    // tick 121 nothing.
    if (int64_t{b} <= int64_t{seconds} + 20 && (now - 1) / 60 < b && b % 2 == 0)
        Narrator::Get().Narrate(std::to_string(b) + " seconds.", false, true, false);
}

void DrawStability(RequirementMeter& meter, int32_t ticks, int32_t seconds) {
    const float x = static_cast<float>(ticks) / 60.0f;
    RelaxedStore(meter.m_Value, x / (static_cast<float>(seconds) + 20.0f));
    meter.m_Color = x < static_cast<float>(seconds) ? sf::Color(255, 0, 0, 255) : sf::Color(136, 255, 136, 255);
    if (Game* game = Game::Get()) Canvas().Step("time meter", [&] { meter.Draw(*game, 1.0f); });
}
