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
// Whether the read-backs hold what the particles test reads: frames of two
// columns' flashes alone, a frame in which flashes ended and a glow-only frame.
bool FlashProbeHasEnough();

class Game;
// Autoplay judges a held note at its time without its glow: the particles run
// plays the first held column or wide note ahead as a player would, on a fake
// keyboard the input thread polls (pressed at its time, released at its end).
void UseHoldKeyboard();
// Main thread, every update of the race: finds the hold, then logs its judgement.
void PlayFirstHold(Game& game);
// Main thread, every update while the probe runs: follows each hit's own hold
// glow (the one that follows the player's lane frame) from the particle list,
// with the end of its hold from the rig's held-note slot.
void ObserveHitGlows(Game& game);
// One line: how each hit's glow lived against its hold, and what the in-world
// pass drew near the rig while only such glows were in it and just after.
std::string HitGlowReport();
