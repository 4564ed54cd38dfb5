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

    // Font, height as a share of the window height, and screen mode.
    void SetFont(FontInfo* font, float height, int mode) {
        m_Font = font;
        m_Height = height;
        m_Mode = mode;
    }
    void SetString(const std::string& text) { m_String = text; }
    // Degrees.
    void SetRotation(float degrees) { m_Rotation = degrees; }

    FontInfo* m_Font = nullptr;
    float m_Height = 0.0f;
    int m_Mode = 1;
    sf::Color m_FillColor = sf::Color::White;
    sf::Color m_OutlineColor = sf::Color::White;
    std::string m_String;
    bool m_Centered = false;
    bool m_Bloom = false;
    float m_Rotation = 0.0f;
};
