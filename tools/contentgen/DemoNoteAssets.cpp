#include "contentgen/DemoNoteAssets.h"

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "contentgen/AudioWriters.h"
#include "contentgen/PictureWriter.h"

namespace contentgen {

namespace {

sf::Uint8 Byte(float x) { return static_cast<sf::Uint8>(std::clamp(x, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Target-bar button k as the bar shows it: the picture spans the whole bar,
// 10.664 units across (u 0 at the bar's left end on screen) and 2 deep, so
// each button is drawn where its notes arrive. Buttons 0-3 sit on the four
// note columns (u = 0.125 + 0.25 k), 4 (the wide note) spans the bar, 5 and 6
// (the blue and orange lines) mark the right and left ends. BG is an outline,
// Pressed a soft filled shape; white on clear, the game tints them.
sf::Color TargetButton(int k, float u, float v, bool pressed) {
    constexpr float kBarWidth = 10.664f, kBarDepth = 2.0f;
    const float x = u * kBarWidth, y = (v - 0.5f) * kBarDepth;  // units
    float r;  // 1 on the shape's outline, below 1 inside
    if (k <= 3) {
        const float cx = (0.125f + 0.25f * static_cast<float>(k)) * kBarWidth;
        r = std::sqrt((x - cx) * (x - cx) + y * y) / 0.9f;
    } else if (k == 4) {
        r = std::max(std::fabs(x - kBarWidth * 0.5f) / (kBarWidth * 0.47f), std::fabs(y) / 0.45f);
    } else {
        const float cx = k == 6 ? 0.35f : kBarWidth - 0.35f;
        r = (std::fabs(x - cx) + std::fabs(y)) / 0.6f;  // a diamond
    }
    if (pressed) return sf::Color(255, 255, 255, Byte(1.2f * (1.0f - r)));
    const float ring = 1.0f - std::min(1.0f, std::fabs(r - 0.9f) / 0.12f);
    return sf::Color(255, 255, 255, Byte(ring));
}

// Stripes across a ribbon, brighter at its edges.
sf::Color Ribbon(float u, float v, float stripes) {
    const float edge = std::pow(std::fabs(u - 0.5f) * 2.0f, 4.0f);
    const float stripe = 0.5f + 0.5f * std::sin(v * stripes * 6.2831853f);
    const float b = std::clamp(0.55f + 0.3f * stripe + 0.4f * edge, 0.0f, 1.0f);
    return sf::Color(Byte(b), Byte(b), Byte(b), 255);
}

// A box as OBJ text: 12 triangles, counter-clockwise seen from outside.
std::string BoxObj(float sx, float sy, float sz, float y0) {
    std::ostringstream out;
    out << "# generated demo model\n";
    for (int i = 0; i < 8; ++i)
        out << "v " << ((i & 1) ? sx : -sx) << " " << ((i & 2) ? y0 + sy : y0) << " " << ((i & 4) ? sz : -sz) << "\n";
    out << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    const int faces[6][4] = {{1, 3, 4, 2}, {5, 6, 8, 7}, {1, 2, 6, 5}, {3, 7, 8, 4}, {1, 5, 7, 3}, {2, 4, 8, 6}};
    for (const auto& f : faces) {
        out << "f " << f[0] << "/1 " << f[1] << "/2 " << f[2] << "/3\n";
        out << "f " << f[0] << "/1 " << f[2] << "/3 " << f[3] << "/4\n";
    }
    return out.str();
}

// A flat quad on the track (y = 0), as OBJ text.
std::string QuadObj(float sx, float sz) {
    std::ostringstream out;
    out << "# generated demo model\n";
    out << "v " << -sx << " 0.01 " << -sz << "\nv " << sx << " 0.01 " << -sz << "\nv " << sx << " 0.01 " << sz
        << "\nv " << -sx << " 0.01 " << sz << "\n";
    out << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    out << "f 1/1 4/4 3/3\nf 1/1 3/3 2/2\n";
    return out.str();
}

// A flat ring on the track plane (y = 0), as OBJ text: both faces, so it
// shows from above and below.
std::string RingObj(float inner, float outer, int segments) {
    std::ostringstream out;
    out << "# generated demo model\n";
    for (int i = 0; i < segments; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        out << "v " << inner * std::cos(a) << " 0 " << inner * std::sin(a) << "\n";
        out << "v " << outer * std::cos(a) << " 0 " << outer * std::sin(a) << "\n";
    }
    out << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (int i = 0; i < segments; ++i) {
        const int a = 2 * i + 1, b = 2 * i + 2, c = 2 * ((i + 1) % segments) + 1, d = 2 * ((i + 1) % segments) + 2;
        out << "f " << a << "/1 " << c << "/4 " << d << "/3\nf " << a << "/1 " << d << "/3 " << b << "/2\n";
        out << "f " << a << "/1 " << d << "/3 " << c << "/4\nf " << a << "/1 " << b << "/2 " << d << "/3\n";
    }
    return out.str();
}

}  // namespace

bool WriteNoteAssets(const std::string& runFolder) {
    bool ok = true;
    const std::string images = runFolder + "/Images/";
    const std::string objects = runFolder + "/Objects/";
    for (int i = 0; i < 7; ++i) {
        ok = WritePicture(images + "targetBarButton" + std::to_string(i) + "BG.png", 320, 60,
                          [i](float u, float v) { return TargetButton(i, u, v, false); }) && ok;
        ok = WritePicture(images + "targetBarButton" + std::to_string(i) + "Pressed.png", 320, 60,
                          [i](float u, float v) { return TargetButton(i, u, v, true); }) && ok;
    }
    ok = WritePicture(images + "targetBar.png", 128, 32, [](float u, float v) {
        const float line = 1.0f - std::min(1.0f, std::fabs(v - 0.5f) * 8.0f);
        (void)u;
        return sf::Color(255, 255, 255, Byte(line));
    }) && ok;
    ok = WritePicture(images + "boostlane.png", 64, 64, [](float u, float v) { return Ribbon(u, v, 4.0f); }) && ok;
    ok = WritePicture(images + "widehold.png", 64, 64, [](float u, float v) { return Ribbon(u, v, 2.0f); }) && ok;
    ok = WritePicture(objects + "zigzag1.png", 32, 64, [](float u, float v) { return Ribbon(u, v, 1.0f); }) && ok;
    ok = WritePicture(objects + "zigzag2.png", 32, 64, [](float u, float v) { return Ribbon(u, v, 1.0f); }) && ok;
    ok = WritePicture(objects + "zigzagshadow.png", 32, 32, [](float u, float v) {
        (void)v;
        return sf::Color(0, 0, 0, Byte(0.5f * (1.0f - std::fabs(u - 0.5f) * 2.0f)));
    }) && ok;
    ok = WritePicture(objects + "tracklines.png", 16, 16, [](float u, float v) {
        (void)v;
        const float core = 1.0f - std::fabs(u - 0.5f) * 2.0f;
        return sf::Color(255, 255, 255, Byte(0.4f + 0.6f * core));
    }) && ok;
    ok = WritePicture(objects + "Button/button4diffuse.png", 64, 32, [](float u, float v) {
        const float grid = (std::fmod(u * 4.0f, 1.0f) < 0.1f || v < 0.1f || v > 0.9f) ? 1.0f : 0.6f;
        return sf::Color(Byte(grid), Byte(grid), Byte(grid), 255);
    }) && ok;
    ok = WritePicture(objects + "Button/button4emissive.png", 64, 32, [](float u, float v) {
        (void)u;
        const float glow = v < 0.15f || v > 0.85f ? 1.0f : 0.2f;
        return sf::Color(Byte(glow), Byte(glow), Byte(glow), 255);
    }) && ok;
    ok = WriteText(objects + "Button/buttontop.obj", BoxObj(1.1f, 0.35f, 0.45f, 0.0f)) && ok;
    ok = WriteText(objects + "Button/buttontopwide.obj", BoxObj(6.6f, 0.35f, 0.45f, 0.0f)) && ok;
    ok = WriteText(objects + "Button/HoldEndMarker.obj", BoxObj(1.2f, 0.1f, 0.15f, 0.0f)) && ok;
    ok = WriteText(objects + "Button/buttonshadow.obj", QuadObj(1.3f, 0.6f)) && ok;
    // The three meshes and the glow picture of Songs/particles.json.
    ok = WriteText(objects + "Particles/quad.obj", QuadObj(0.25f, 0.25f)) && ok;
    ok = WriteText(objects + "Particles/spark.obj", BoxObj(0.02f, 0.02f, 0.08f, 0.0f)) && ok;
    ok = WriteText(objects + "Particles/ring.obj", RingObj(0.4f, 0.5f, 24)) && ok;
    ok = WritePicture(objects + "Particles/glow.png", 32, 32, [](float u, float v) {
        const float r = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2.0f);
        return sf::Color(255, 255, 255, Byte((1.0f - r) * (1.0f - r)));
    }) && ok;
    return ok;
}

}  // namespace contentgen
