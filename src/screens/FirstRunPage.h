#pragma once
#include <cstdint>

class Menu;
class RenderText;

// The look the two first-run screens share: they slide in from the right over
// half a second, and after a choice slide out to the left and fade to black.
// Render thread; the times are game-clock ms, the choice time INT32_MAX until
// a choice is made.
void DrawFirstRunPage(RenderText& title, RenderText& note, float noteAlpha, Menu& menu, int32_t setUpTime,
                      int32_t choiceTime);
