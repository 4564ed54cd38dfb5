#pragma once
#include <SFML/Graphics/Color.hpp>

#include <cstdint>
#include <string>

#include "graphics/ScreenRect.h"

class Bitmap;
class Campaign;
class RenderText;

// Small pieces the loadout panel's rows share. Positions are window heights
// from the left edge of the centred 16:10 area.

// The game clock in milliseconds (0 without a game).
int32_t LoadoutNowMs();
// (sin(2 pi t) + 1) / 2 with t in seconds: 0..1 once a second.
float LoadoutPulse();
// The rig class of the coming race, -1 when none is chosen.
int32_t RigClassInEffect();
// A 0.02 square arrow picture.
void DrawLoadoutArrow(Bitmap& image, float x, float y, float alpha);
// A rectangle filled in a colour.
void FillLoadoutRect(const ScreenRect& layout, sf::Color colour);
// A one-pixel frame.
void OutlineLoadoutRect(const ScreenRect& layout, float alpha);
// A text's width in window heights, as last laid out.
float LoadoutTextWidth(const RenderText& text);
// Spoken at once, cutting off what is being said.
void SayInterrupting(const std::string& text);
// The pointer in window heights from the 16:10 area's left edge; false without one.
bool LoadoutMouse(float& x, float& y);
// The current campaign (a relaxed read: the render thread asks too), or null.
Campaign* LoadoutCampaign();
// The text in capitals.
std::string UpperText(std::string text);
