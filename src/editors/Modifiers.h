#pragma once

// The modifier keys held this main-loop iteration (left or right key of each
// kind), sampled once and passed to the editors.
struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};
