#include "core/KeyRepeater.h"

#include <cstddef>

#include "core/Game.h"

void KeyRepeater::Update(std::vector<ControllerEvent>& events) {
    const int now = Game::Get()->GetClockMilliseconds();
    // By index and only over the events given: a repeat appended here is not an input.
    const size_t count = events.size();
    for (size_t i = 0; i < count; ++i) {
        const ControllerEvent& event = events[i];
        if (event.button != key) continue;
        if (event.released == 0) {
            startMs = lastMs = now;
            repeats = 0;
        } else {
            startMs = -1;
            lastMs = 0;
        }
    }
    if (startMs == -1) return;
    if (now - lastMs > (repeats == 0 ? 300 : 60)) {
        lastMs = now;
        events.push_back({0, 0, key});
        ++repeats;
    }
}
