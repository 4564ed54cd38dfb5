#pragma once
#include <vector>

#include "core/InputEvents.h"

// Auto-repeat of one held gamepad button for a menu screen: 300 ms after the
// press, then every 60 ms, always reported on pad 0. Main thread.
class KeyRepeater {
public:
    explicit KeyRepeater(int button = 0) : key(button) {}

    // Called once per frame with the frame's pad events; may append one press.
    void Update(std::vector<ControllerEvent>& events);

    int key = 0;
    int startMs = -1;  // game clock of the press; -1 while not held
    int lastMs = 0;    // game clock of the press or of the last repeat
    int repeats = 0;
};
