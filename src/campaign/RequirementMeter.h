#pragma once
#include <SFML/Graphics/Color.hpp>

#include "graphics/RenderText.h"

class Game;

// A HUD meter measuring one mission value: its label above a bar filled to the
// value. x is in window heights inside the 16:10 area, y and height in window
// heights.
class RequirementMeter {
public:
    // Render thread: on the Game's next meter row (each row 0.08 window heights
    // above the last), then the row counter moves on.
    void Draw(Game& game, float alpha);

    RenderText m_Label;
    float m_X = 0.687f;
    float m_Y = 0.581f;
    float m_Width = 0.226f;
    float m_Height = 0.039f;
    sf::Color m_Color{255, 255, 255, 255};
    // Drawn clamped to 0..1 (NaN as 0); written and read relaxed, as the main
    // loop and the render thread both set some meters.
    float m_Value = 0.5f;
};
