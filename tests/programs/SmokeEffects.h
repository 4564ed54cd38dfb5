#pragma once
#include <memory>

class Screen;

// KORVANE_SMOKE_RACE=effects: an autoplay race of Velkaron that counts the
// rig's particles by kind, then a press in column 1 with autoplay off.
std::unique_ptr<Screen> MakeEffectsSmokeScreen();
// KORVANE_SMOKE_PICTURES=1: a track-list-like screen that shows Velkaron's
// background and preview pictures.
std::unique_ptr<Screen> MakePicturesSmokeScreen();
