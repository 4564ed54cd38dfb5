#pragma once
#include <cstdint>

class SongSelectionScreen;

// The values the arcade list's drawing works out at the start of each frame
// from the screen's times (all in game-clock milliseconds).
struct ArcadeFrame {
    float slide = 0.0f;      // the whole layout slides 2 left in the second after START
    float fadeIn = 0.0f;     // labels fade in 800 to 1300 ms after set-up
    float introX = 0.0f;     // rows fly in from the left ...
    float introY = 0.0f;     // ... and from below during the first second
    float X[7] = {};         // X[1..6]: anchors of the right-hand panel
    float pulse = 0.0f;      // key hints and arrows, 0.3 .. 0.8 of fadeIn
    float cardAlpha = 0.0f;  // the selected card's labels, the hint panel, the logo
    float startFade = 0.0f;  // black over everything after START
    float selX = 0.0f;       // the selected card slides from 0.476 to 0.29 after START
    float offset = 0.0f;     // the rows' glide after a move, from -1 or +1 to 0 in 200 ms
    float titleAlpha = 1.0f; // the selected entry's values blink in after a move
};

ArcadeFrame ComputeArcadeFrame(const SongSelectionScreen& screen, int32_t now);
