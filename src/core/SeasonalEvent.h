#pragma once
#include <optional>

// A time-limited game event. The main loop updates every one once the start-up
// loading has handed over; it may also decide whether play may restart.
class SeasonalEvent {
public:
    virtual ~SeasonalEvent() = default;

    // Per-iteration work on the main thread.
    virtual void Update() {}
    // An answer overrides the restart rules; none leaves them to the course.
    virtual std::optional<bool> RestartRule() { return std::nullopt; }
    // The health a held note heals per step while the event runs; unchanged by default.
    virtual float Heal(float amount) { return amount; }
};
