#pragma once
#include <SFML/Graphics/Color.hpp>

#include <cstdint>
#include <string>
#include <vector>

// One colour of the rig palette, with the words the narrator says about it.
struct NamedColor {
    std::string m_Description;
    sf::Color m_Color;
    std::string m_Name;
};

// The 26 palette colours in palette order, built before main and never changed.
extern const std::vector<NamedColor> g_NamedColors;

// 0xRRGGBB to an opaque colour.
sf::Color ColorFromRGB(int rgb);
// A colour as four bytes r, g, b, a in memory order, and back.
uint32_t PackColorBytes(const sf::Color& color);
sf::Color UnpackColorBytes(uint32_t bytes);
