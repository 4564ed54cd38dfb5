/*
 * Draws flat shapes, textured quads, rectangles and a health bar, and compares the pixels that
 * come out. Each draw writes two colour attachments: 0 is the scene and 1 the bright output for
 * the bloom. A test fills a model with vertices in window pixels, draws it inside gl().Run and
 * reads the attachments after Run has returned. Draws blend with what is already there, so the
 * target is cleared before each picture whose exact colours matter.
 */
#include <SFML/Graphics/CircleShape.hpp>
#include <SFML/Graphics/RectangleShape.hpp>

#include "GraphicsGlFixture.h"

namespace {

// Leaves vertices where they are, so positions in these tests are plain pixels.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Two triangles covering a pixel rectangle in one colour.
void SetRect(SFMLModel& model, float x, float y, float w, float h, sf::Color colour) {
    // The corners (x, y + h) and (x + w, y) appear in both triangles, which share that diagonal.
    const sf::Vertex v[6] = {sf::Vertex({x, y}, colour),         sf::Vertex({x + w, y}, colour),
                             sf::Vertex({x, y + h}, colour),     sf::Vertex({x, y + h}, colour),
                             sf::Vertex({x + w, y}, colour),     sf::Vertex({x + w, y + h}, colour)};
    model.SetVertices(v, 6);
}

// Allows each channel one step of rounding by default; blended results pass a wider tolerance.
bool Same(const testsupport::Rgba& p, int r, int g, int b, int a, int tolerance = 1) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
           std::abs(p.a - a) <= tolerance;
}

std::string Show(const testsupport::Rgba& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

}  // namespace

TEST_F(GraphicsGlTest, UntexturedShapeInVertexColoursWithReplaceAndBloom) {
    // One model serves all cases: SetRect refills it, so each case also checks that new vertices
    // replace the old.
    SFMLModel model;
    struct Case {
        sf::Color colour;
        bool bloom;
        bool replace;
        // Counts only with an alpha above 0, as the fourth case shows. The replacement is scaled
        // by the brightness of the original colour: red has 2/6, so full blue comes out as 255 / 3
        // = 85.
        glm::vec4 replaceColour;
        int scene[4];
        int bright[4];
    };
    // Red has brightness 2/6 = 0.33 (above the bloom threshold), dark red 0.13.
    const Case cases[] = {
        {sf::Color(255, 0, 0), false, false, {}, {255, 0, 0, 255}, {0, 0, 0, 255}},
        {sf::Color(255, 0, 0), true, false, {}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {sf::Color(100, 0, 0), true, false, {}, {100, 0, 0, 255}, {0, 0, 0, 255}},
        {sf::Color(255, 0, 0), false, true, {0, 0, 1, 0}, {255, 0, 0, 255}, {0, 0, 0, 255}},
        {sf::Color(255, 0, 0), false, true, {0, 0, 1, 1}, {0, 0, 85, 255}, {0, 0, 0, 255}},
        // The bright output judges the colour before the replacement.
        {sf::Color(255, 0, 0), true, true, {0, 0, 1, 1}, {0, 0, 85, 255}, {0, 0, 85, 255}},
    };
    for (const Case& c : cases) {
        gl().Clear();
        gl().Run([&] {
            SetRect(model, 10, 10, 40, 20, c.colour);
            model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 1.0f, c.bloom, nullptr,
                       c.replace ? &c.replaceColour : nullptr);
        });
        testsupport::Rgba scene = gl().Pixel(0, 20, 20);
        testsupport::Rgba bright = gl().Pixel(1, 20, 20);
        EXPECT_TRUE(Same(scene, c.scene[0], c.scene[1], c.scene[2], c.scene[3])) << Show(scene);
        EXPECT_TRUE(Same(bright, c.bright[0], c.bright[1], c.bright[2], c.bright[3])) << Show(bright);
        // The rectangle ends at x = 50, so this pixel must still be as cleared.
        EXPECT_TRUE(Same(gl().Pixel(0, 60, 20), 0, 0, 0, 0)) << "outside";
    }
}

// Plain draws take lighter programs (untextured ones a flat-colour program, lists
// in one colour one that does not interpolate it, textured ones in one colour a
// tint of the texture's alpha) and shapes skip a fill of alpha 0; both outputs
// must come out as the full program draws them, blended over a background.
TEST_F(GraphicsGlTest, PlainDrawsMatchTheFullProgram) {
    // Zero marks a program that was not built; without it, the comparison below would say nothing
    // about the lighter program.
    ASSERT_NE(game().m_SFMLFlatShader->m_ShaderProgram, 0u);
    ASSERT_NE(game().m_SFMLOneColourShader->m_ShaderProgram, 0u);
    ASSERT_NE(game().m_SFMLTintedShader->m_ShaderProgram, 0u);
    SFMLModel model;
    enum class Kind { Rect, Circle, Gradient, Glyphs, ClearBox };
    struct Case {
        const char* name;
        Kind kind;
        sf::Color colour;
        float alpha;
    };
    const Case cases[] = {
        {"dark cover", Kind::Rect, sf::Color(0, 0, 0, 136), 1.0f},
        {"faded colour", Kind::Rect, sf::Color(200, 120, 40, 255), 0.4f},
        {"opaque white", Kind::Rect, sf::Color::White, 1.0f},
        {"outlined circle", Kind::Circle, sf::Color(30, 220, 90, 180), 0.7f},
        {"two-colour gradient", Kind::Gradient, sf::Color(250, 40, 10, 200), 0.8f},
        {"glyph quads", Kind::Glyphs, sf::Color(255, 255, 255, 255), 1.0f},
        {"faded tinted glyph quads", Kind::Glyphs, sf::Color(90, 200, 250, 170), 0.6f},
        {"box with a clear fill", Kind::ClearBox, sf::Color(0, 0, 0, 0), 1.0f},
    };
    // A glyph-page-like texture: white with alpha ramping across, so that edges
    // between texels are sampled in between.
    constexpr int kTexture = 16;
    GLuint texture = 0;
    gl().Run([&] {
        std::vector<unsigned char> texels(kTexture * kTexture * 4);
        for (int y = 0; y < kTexture; ++y)
            for (int x = 0; x < kTexture; ++x) {
                unsigned char* t = &texels[static_cast<size_t>((y * kTexture + x) * 4)];
                t[0] = t[1] = t[2] = 255;
                // Wraps at 256, so alpha also jumps between neighbours: along the top row texel 6
                // has 222 and texel 7 has 259 - 256 = 3. Sampling slightly off would change the
                // picture.
                t[3] = static_cast<unsigned char>((x * 37 + y * 11) % 256);
            }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The default minifying filter wants mipmaps. Only level 0 is uploaded, so without this
        // line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
    });
    for (const Case& c : cases) {
        // Indexed by program, 0 for the lighter one and 1 for the full one, then by attachment.
        std::vector<testsupport::Rgba> pictures[2][2];
        for (int full = 0; full < 2; ++full) {
            // Null leaves the choice of program to the draw; naming the shader forces the full
            // one.
            SFMLModelShader* shader = full ? game().m_SFMLModelShader.get() : nullptr;
            gl().Run([&] {
                // A background with four different channels, alpha below 1 included, so that a
                // mistake in blending any one of them shows.
                glClearColor(0.2f, 0.5f, 0.9f, 0.6f);
                glClear(GL_COLOR_BUFFER_BIT);
                switch (c.kind) {
                    case Kind::Rect: {
                        SetRect(model, 10, 10, 300, 180, c.colour);
                        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, c.alpha, false, shader);
                        const sf::Vertex line[2] = {sf::Vertex({5, 195}, c.colour), sf::Vertex({315, 5}, c.colour)};
                        model.SetVertices(line, 2);
                        model.Draw(-1, kIdentity, GL_LINES, true, 0, 0, c.alpha, false, shader);
                        break;
                    }
                    case Kind::Circle: {
                        sf::CircleShape circle(40.0f);
                        circle.setPosition(100, 60);
                        circle.setFillColor(c.colour);
                        circle.setOutlineColor(sf::Color(250, 250, 0, 200));
                        circle.setOutlineThickness(3.0f);
                        game().DrawShape(circle, c.alpha, false, shader);
                        break;
                    }
                    case Kind::Gradient: {
                        const sf::Color other(10, 60, 240, 90);
                        // Opposite corners share a colour, so the vertices are not uniform and the
                        // one-colour programs do not apply.
                        const sf::Vertex v[6] = {sf::Vertex({10, 10}, c.colour),  sf::Vertex({310, 10}, other),
                                                 sf::Vertex({10, 190}, other),    sf::Vertex({10, 190}, other),
                                                 sf::Vertex({310, 10}, other),    sf::Vertex({310, 190}, c.colour)};
                        model.SetVertices(v, 6);
                        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, c.alpha, false, shader);
                        break;
                    }
                    case Kind::Glyphs: {
                        // Quads at fractional places and scales, as laid-out text lands.
                        std::vector<sf::Vertex> quads;
                        for (int i = 0; i < 12; ++i) {
                            // Quad 1, for example, starts at (30.9, 63.9) and is 12 by 19.5, so
                            // texels and pixels do not line up.
                            const float x = 7.3f + static_cast<float>(i) * 23.6f, y = 12.7f + static_cast<float>(i % 3) * 51.2f;
                            const float w = 11.0f + static_cast<float>(i), h = 17.0f + static_cast<float>(i) * 2.5f;
                            const sf::Vector2f corners[4] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
                            // Texture coordinates are in texels; the texture size passed to Draw
                            // relates them to the whole image.
                            const sf::Vector2f texels[4] = {{0, 0}, {kTexture, 0}, {0, kTexture}, {kTexture, kTexture}};
                            for (int k : {0, 1, 2, 2, 1, 3}) quads.emplace_back(corners[k], c.colour, texels[k]);
                        }
                        model.SetVertices(quads.data(), static_cast<int>(quads.size()));
                        model.Draw(static_cast<int>(texture), kIdentity, GL_TRIANGLES, true, kTexture, kTexture,
                                   c.alpha, false, shader);
                        break;
                    }
                    // Only the outline is visible. The lighter path may leave out the fill because
                    // a fill of alpha 0 changes nothing when blended.
                    case Kind::ClearBox: {
                        sf::RectangleShape box({120.0f, 70.0f});
                        box.setPosition(40.5f, 30.25f);
                        box.setFillColor(c.colour);
                        box.setOutlineColor(sf::Color(255, 200, 0, 220));
                        box.setOutlineThickness(1.0f);
                        game().DrawShape(box, c.alpha, false, shader);
                        break;
                    }
                }
            });
            // Read before the next round clears and draws over the same target.
            for (int attachment = 0; attachment < 2; ++attachment) pictures[full][attachment] = gl().ReadAll(attachment);
        }
        for (int attachment = 0; attachment < 2; ++attachment) {
            const auto& light = pictures[0][attachment];
            const auto& full = pictures[1][attachment];
            size_t differ = 0, drawn = 0;
            // Equality here is exact, with no tolerance. Pixel 0 lies outside all the shapes, so
            // it serves as the background colour for counting what was drawn.
            for (size_t i = 0; i < light.size(); ++i) {
                differ += light[i].r != full[i].r || light[i].g != full[i].g || light[i].b != full[i].b ||
                          light[i].a != full[i].a;
                drawn += full[i].r != full[0].r || full[i].g != full[0].g || full[i].b != full[0].b ||
                         full[i].a != full[0].a;
            }
            EXPECT_EQ(differ, 0u) << c.name << ", output " << attachment;
            // Two blank pictures would match as well, so the scene must show something.
            if (attachment == 0) EXPECT_GT(drawn, 0u) << c.name << " drew nothing to compare";
        }
    }
    gl().Run([&] { glDeleteTextures(1, &texture); });
}

TEST_F(GraphicsGlTest, EmptyModelDrawsNothingAndReleasedModelDrawsTheSame) {
    SFMLModel empty;
    gl().Clear();
    gl().Run([&] { empty.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 1, false, nullptr); });
    EXPECT_EQ(empty.m_VAO, -1);
    EXPECT_EQ(LitPixels().count, 0);

    SFMLModel model;
    gl().Run([&] {
        SetRect(model, 30, 40, 25, 15, sf::Color(0, 200, 100));
        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 1, false, nullptr);
    });
    auto before = gl().ReadAll(0);
    gl().Clear();
    gl().Run([&] {
        model.ReleaseGpu();
        EXPECT_EQ(model.m_VAO, -1);
        // SetVertices is not called again: the model has to rebuild its buffers from the vertices
        // it kept.
        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 1, false, nullptr);
        EXPECT_NE(model.m_VAO, -1);
    });
    auto after = gl().ReadAll(0);
    // Compares exactly; both pictures are full reads of the same attachment and so have the same
    // length.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), [](auto& a, auto& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }));
}

TEST_F(GraphicsGlTest, FilledRectHairlinesAndNothingAtZero) {
    game().m_DrawColor = sf::Color::White;
    gl().Clear();
    // Position is cut down to whole pixels, 30.7 to 30 and 40.2 to 40, where rounding would give
    // 31. A height between 0 and 1 is raised to one pixel, so thin lines do not vanish.
    gl().Run([&] { DrawFilledRect(game(), nullptr, {30.7f, 40.2f, 20, 0.4f}); });
    Lit lit = LitPixels();
    EXPECT_EQ(lit.top, 40);
    EXPECT_EQ(lit.Height(), 1);
    EXPECT_EQ(lit.left, 30);
    EXPECT_EQ(lit.Width(), 20);

    gl().Clear();
    // A height of exactly 0 is not raised to a hairline.
    gl().Run([&] { DrawFilledRect(game(), nullptr, {30, 40, 20, 0}); });
    EXPECT_EQ(LitPixels().count, 0);
}

TEST_F(GraphicsGlTest, HealthBarFillsItsFractionInWindowPixels) {
    HealthBarModel bar;
    bar.m_Shader = game().m_HealthBarShader.get();
    // Across the whole window width, a band in the middle.
    const float quad[6][2] = {{-1, -0.2f}, {1, -0.2f}, {-1, 0.2f}, {-1, 0.2f}, {1, -0.2f}, {1, 0.2f}};
    for (auto& p : quad) bar.m_Data.push_back({p[0], p[1], 0, 0, 0});
    // These two bounds let the shader turn a pixel's x into a fraction of the bar; here the bar
    // spans the window.
    bar.m_MinScreenX = 0;
    bar.m_MaxScreenX = kWidth;
    // The bar fills from the right, so 0 to 0.25 covers the rightmost quarter.
    bar.m_Reversed = true;
    game().m_Bloom = false;
    const int y = kHeight / 2;

    gl().Clear();
    gl().Run([&] { bar.Draw(0.0f, 0.25f, {0, 1, 0, 1}, 1.0f); });
    auto row = gl().ReadAll(0);
    auto at = [&](int x) { return row[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_TRUE(Same(at(kWidth - 1), 0, 255, 0, 255)) << Show(at(kWidth - 1));
    // The edge falls at three quarters of the width. Both samples keep a little away from it, so
    // rounding at the edge does not matter.
    EXPECT_TRUE(Same(at(kWidth * 3 / 4 + 1), 0, 255, 0, 255));
    EXPECT_TRUE(Same(at(kWidth * 3 / 4 - 2), 0, 0, 0, 0));
    // Half the colour at half alpha, blended onto the cleared bright output as the
    // window's blend state does it on every attachment: (0, 128 x 0.5, 0, 128).
    EXPECT_TRUE(Same(gl().Pixel(1, kWidth - 1, y), 0, 64, 0, 128, 2)) << "bright output is half";

    // Fractions clamp; the bloom setting dims red, green and blue to 80 %.
    game().m_Bloom = true;
    gl().Clear();
    // The range -1 to 2 clamps to 0 to 1 and fills the whole bar, so both ends are checked. White
    // dimmed to 80 % is 255 x 0.8 = 204.
    gl().Run([&] { bar.Draw(-1.0f, 2.0f, {1, 1, 1, 1}, 1.0f); });
    EXPECT_TRUE(Same(gl().Pixel(0, 0, y), 204, 204, 204, 255)) << Show(gl().Pixel(0, 0, y));
    EXPECT_TRUE(Same(gl().Pixel(0, kWidth - 1, y), 204, 204, 204, 255));
}

// The render thread's start-up state blends: a 0.4 draw over a colour mixes the
// two, as the window shows the arrows, veils and fades.
TEST_F(GraphicsGlTest, PartlyTransparentDrawMixesWithWhatIsBelow) {
    SFMLModel model;
    gl().Run([&] {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SetRect(model, 10, 10, 40, 20, sf::Color(255, 0, 0));
        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 0.4f, false, nullptr);
    });
    const testsupport::Rgba mixed = gl().Pixel(0, 20, 20);
    // Red is 255 x 0.4 = 102 and blue 255 x 0.6 = 153. Alpha adds up to 0.4 + 0.6 = 1, so the
    // scene stays opaque.
    EXPECT_TRUE(Same(mixed, 102, 0, 153, 255, 2)) << Show(mixed);
    EXPECT_TRUE(Same(gl().Pixel(0, 60, 20), 0, 0, 255, 255)) << "outside";
}
