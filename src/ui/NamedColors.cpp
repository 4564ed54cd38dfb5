/*
 * Supplies a fixed palette of described colours and the conversions between a colour and an
 * integer. Two integer layouts are in play and must not be mixed: ColorFromRGB reads digits by
 * their value, 0xRRGGBB, while PackColorBytes and UnpackColorBytes go by the order of bytes in
 * memory. The palette rows go through ColorFromRGB, so they are all opaque.
 */
#include "ui/NamedColors.h"

#include <cstring>

// Each row fills NamedColor in member order: description, colour, name. Both texts are strings, so
// swapping them would still compile. A row's index is its position, so inserting one shifts those
// after it. A description split over two literals is joined by the compiler, hence the space that
// ends the first half. Static initialisers in other source files must not read the table, since
// C++ does not fix the order between files.
const std::vector<NamedColor> g_NamedColors = {
    {"A deep golden orange.  Named after fossil tree resin, which glows this colour when held up to the light.",
     ColorFromRGB(0xF7B901), "Amber"},
    {"A bright blue between blue and cyan.  The word comes from an old name for lapis lazuli and the clear sky.",
     ColorFromRGB(0x007FFF), "Azure"},
    {"A bright blue green.  Named after a famous beach whose water turns this shade on a clear afternoon.",
     ColorFromRGB(0x0095B6), "Bondi Blue"},
    {"A dark purplish red.  Named after the red wine of a region in eastern France.", ColorFromRGB(0x800020),
     "Burgundy"},
    {"A deep, vivid red.  The pigment was once made from tiny insects crushed and dried in the sun.",
     ColorFromRGB(0x960018), "Carmine"},
    {"A pale jade green.  Named after a pottery glaze that originated in China.", ColorFromRGB(0x305C79),
     "Celadon"},
    {"A deep sky blue.  The name comes from the Latin word for the heavens.", ColorFromRGB(0x007BA7),
     "Cerulean"},
    {"A very dark grey, nearly black.  Named after the burnt wood left in a cold fireplace.",
     ColorFromRGB(0x201E1E), "Charcoal"},
    {"A vivid yellow green.  Named after a herbal liqueur made by monks in the French mountains.",
     ColorFromRGB(0x7FFF00), "Chartreuse"},
    {"A strong, deep blue.  Named after the metal whose salts have coloured glass and porcelain for centuries.",
     ColorFromRGB(0x0047AB), "Cobalt Blue"},
    {"A rich, bright green.  Named after the precious stone, a green form of the mineral beryl.",
     ColorFromRGB(0x009B77), "Emerald"},
    {"A vivid purplish pink.  Named after a flowering shrub whose drooping blossoms have this colour.",
     ColorFromRGB(0xFF00FF), "Fuchsia"},
    {"A deep violet blue.  Named after a plant dye that was traded from India for thousands of years.",
     ColorFromRGB(0x6F00FF), "Indigo"},
    {"A warm off-white with a touch of cream.  Named after the pale material of elephant tusks.",
     ColorFromRGB(0xF9F2E6), "Ivory"},
    {"A warm earthy orange brown.  Named after a natural clay pigment used in the oldest cave paintings.",
     ColorFromRGB(0xD0750B), "Ochre"},
    {"A soft pinkish orange.  Named after the skin of the ripe fruit.", ColorFromRGB(0xE69E90), "Peach"},
    {"A pale lavender blue.  Named after a small creeping plant with flowers of this colour.",
     ColorFromRGB(0xCCCCFF), "Periwinkle"},
    {"A warm, medium pink.  A fashionable shade of the eighteenth century, popular on silk and porcelain.",
     ColorFromRGB(0xED7A9B), "Pompadour Pink"},
    {"A dark brownish purple.  The name is the French word for flea, after the colour of the stains they left.",
     ColorFromRGB(0x5D2923), "Puce"},
    {"A warm golden yellow.  Named after the spice made from the dried threads of a crocus flower.",
     ColorFromRGB(0xF4C430), "Saffron"},
    {"A loud, vivid magenta pink.  A shade made popular by fashion designers of the early twentieth century.",
     ColorFromRGB(0xFC0FC0), "Shocking Pink"},
    {"A light metallic grey.  Named after the polished precious metal.", ColorFromRGB(0xBDC0C6), "Silver"},
    {"A bright greenish blue.  Named after the semi-precious stone that was first brought to Europe through "
     "Turkey.",
     ColorFromRGB(0x40E0D0), "Turquoise"},
    {"A deep, intense blue.  The name means beyond the sea, after the lapis lazuli shipped to Europe from "
     "distant mines.",
     ColorFromRGB(0x1E00C0), "Ultramarine"},
    {"A brilliant reddish orange.  The pigment was first made from the ground mineral cinnabar.",
     ColorFromRGB(0xE34234), "Vermilion"},
    {"A bluish purple at the end of the visible spectrum.  Named after the small flower.",
     ColorFromRGB(0x7F00FF), "Violet"},
};

// Each shift brings one channel to the low eight bits and the mask drops the rest: 0xF7B901 gives
// red 0xF7 (247), green 0xB9 (185) and blue 0x01 (1). Bits above the lowest 24 are ignored, so an
// alpha put there has no effect. It uses nothing but its argument, which lets the palette call it
// during static initialisation.
sf::Color ColorFromRGB(int rgb) {
    return sf::Color(static_cast<sf::Uint8>((rgb >> 16) & 0xFF), static_cast<sf::Uint8>((rgb >> 8) & 0xFF),
                     static_cast<sf::Uint8>(rgb & 0xFF), 255);
}

// The number depends on the machine's byte order: r, g, b, a of 0x12, 0x34, 0x56, 0xFF become
// 0xFF563412 on a little-endian one. Don't take channels from it by shifting as if it were
// 0xRRGGBBAA. Copying with memcpy avoids the aliasing and alignment trouble of a pointer cast.
uint32_t PackColorBytes(const sf::Color& color) {
    const unsigned char bytes[4] = {color.r, color.g, color.b, color.a};
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Reads the bytes in the order PackColorBytes wrote them, so a round trip on one machine restores
// all four channels, alpha included.
sf::Color UnpackColorBytes(uint32_t value) {
    unsigned char bytes[4];
    std::memcpy(bytes, &value, sizeof value);
    return sf::Color(bytes[0], bytes[1], bytes[2], bytes[3]);
}
