/*
 * Paints small procedural pictures and writes them below the run folder. Horizon and Badge each
 * return a function that turns a position (u, v) into a colour, and WriteDemoPictures hands those
 * to WritePicture with a size in pixels. A background and the preview beside it share one hue, so
 * they read as a pair.
 */
#include "contentgen/DemoPictures.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "contentgen/DemoSongs.h"
#include "contentgen/PictureWriter.h"

namespace contentgen {

namespace {

// A dusky sky over a horizon with a sun of the given hue, and faint stripes.
std::function<sf::Color(float, float)> Horizon(float r, float g, float b, float sunX) {
    // Captured by value, because the returned function outlives this call and its arguments.
    return [=](float u, float v) {
        const float sky = 1.0f - v;
        const float dx = (u - sunX) * 1.8f, dy = v - 0.55f;
        // The glow fades to nothing at distance 0.2; dx is stretched by 1.8, so that is about 0.11
        // of the width, which looks round on a 640 by 360 picture.
        const float sun = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) * 5.0f);
        const float ground = v > 0.62f ? 0.35f + 0.25f * (std::fmod(u * 24.0f + v * 40.0f, 1.0f) < 0.5f) : 0.0f;
        return sf::Color(PictureByte(r * sky * 0.7f + sun + ground * r), PictureByte(g * sky * 0.7f + sun * 0.8f + ground * g),
                         PictureByte(b * sky * 0.9f + sun * 0.5f + ground * b));
    };
}

// A framed square with a diagonal band: easy to tell apart in a panel.
std::function<sf::Color(float, float)> Badge(float r, float g, float b) {
    return [=](float u, float v) {
        const bool frame = u < 0.06f || u > 0.94f || v < 0.1f || v > 0.9f;
        const bool band = std::fabs(u - v) < 0.12f;
        // The frame is tested first, so the band stops at it.
        if (frame) return sf::Color(240, 240, 240);
        const float k = band ? 1.0f : 0.45f + 0.3f * v;
        return sf::Color(PictureByte(r * k), PictureByte(g * k), PictureByte(b * k));
    };
}

}  // namespace

bool WriteDemoPictures(const std::string& runFolder) {
    bool ok = true;
    const std::string generic = runFolder + "/UI_Backgrounds/";
    // The write stands left of &&, so an earlier failure never skips a later picture.
    ok = WritePicture(generic + "dunes.png", 640, 360, Horizon(0.9f, 0.5f, 0.2f, 0.3f)) && ok;
    ok = WritePicture(generic + "glacier.jpg", 640, 360, Horizon(0.3f, 0.6f, 1.0f, 0.7f)) && ok;
    ok = WritePicture(generic + "nebula.png", 480, 360, Horizon(0.7f, 0.2f, 0.9f, 0.5f)) && ok;
    const std::string song = runFolder + "/Songs/Velkaron/";
    // Narrower than a window: it shows centred with dark sides.
    ok = WritePicture(song + "background.png", 432, 540, Horizon(0.2f, 0.9f, 0.5f, 0.4f)) && ok;
    ok = WritePicture(song + "preview.png", 256, 256, Badge(0.2f, 0.9f, 0.5f)) && ok;
    const std::string pack = runFolder + "/DLC/" + kFolderPackName + "/";
    ok = WritePicture(pack + "background-default.jpg", 640, 360, Horizon(1.0f, 0.3f, 0.4f, 0.6f)) && ok;
    ok = WritePicture(pack + "preview-default.jpg", 256, 256, Badge(1.0f, 0.3f, 0.4f)) && ok;
    return ok;
}

}  // namespace contentgen
