#pragma once
#include <SFML/Graphics/Color.hpp>

#include <string>

class FontInfo;

// A text the render thread draws: font, height as a share of the window height,
// screen-coordinate mode, colours, string and the centre and bloom flags.
class RenderText {
public:
    RenderText() = default;
    virtual ~RenderText() = default;

    FontInfo* m_Font = nullptr;
    float m_Height = 0.0f;
    int m_Mode = 1;
    sf::Color m_FillColor = sf::Color::White;
    sf::Color m_OutlineColor = sf::Color::White;
    std::string m_String;
    bool m_Centered = false;
    bool m_Bloom = false;
};
