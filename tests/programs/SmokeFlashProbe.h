#pragma once
#include <string>

// KORVANE_SMOKE_RACE=particles reads the race's own frame back on the render
// thread around the "draw hit flashes" step and the in-world particle pass, so
// that what those steps add to the picture is known pixel by pixel.
void StartFlashProbe();
// Ends the read-backs; safe from the main thread.
void StopFlashProbe();
// One line of what was seen: per column the frames with only that column's
// flash alive, its pixels, their mean x and how close their mean colour is to
// the column's colour; the frames after a flash ended and their pixels; the
// frames with only hold glows in the pass and their pixels.
std::string FlashProbeReport();
