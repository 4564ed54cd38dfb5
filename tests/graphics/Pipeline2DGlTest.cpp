#include <SFML/Graphics/RectangleShape.hpp>

#include "GraphicsGlFixture.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Two triangles covering a pixel rectangle in one colour.
void SetRect(SFMLModel& model, float x, float y, float w, float h, sf::Color colour) {
    const sf::Vertex v[6] = {sf::Vertex({x, y}, colour),         sf::Vertex({x + w, y}, colour),
                             sf::Vertex({x, y + h}, colour),     sf::Vertex({x, y + h}, colour),
                             sf::Vertex({x + w, y}, colour),     sf::Vertex({x + w, y + h}, colour)};
    model.SetVertices(v, 6);
}

bool Same(const testsupport::Rgba& p, int r, int g, int b, int a, int tolerance = 1) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance &&
           std::abs(p.a - a) <= tolerance;
}

std::string Show(const testsupport::Rgba& p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

}  // namespace

TEST_F(GraphicsGlTest, UntexturedShapeInVertexColoursWithReplaceAndBloom) {
    SFMLModel model;
    struct Case {
        sf::Color colour;
        bool bloom;
        bool replace;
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
        EXPECT_TRUE(Same(gl().Pixel(0, 60, 20), 0, 0, 0, 0)) << "outside";
    }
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
        model.Draw(-1, kIdentity, GL_TRIANGLES, true, 0, 0, 1, false, nullptr);
        EXPECT_NE(model.m_VAO, -1);
    });
    auto after = gl().ReadAll(0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(), [](auto& a, auto& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }));
}

TEST_F(GraphicsGlTest, FilledRectHairlinesAndNothingAtZero) {
    game().m_DrawColor = sf::Color::White;
    gl().Clear();
    gl().Run([&] { DrawFilledRect(game(), nullptr, {30.7f, 40.2f, 20, 0.4f}); });
    Lit lit = LitPixels();
    EXPECT_EQ(lit.top, 40);
    EXPECT_EQ(lit.Height(), 1);
    EXPECT_EQ(lit.left, 30);
    EXPECT_EQ(lit.Width(), 20);

    gl().Clear();
    gl().Run([&] { DrawFilledRect(game(), nullptr, {30, 40, 20, 0}); });
    EXPECT_EQ(LitPixels().count, 0);
}

TEST_F(GraphicsGlTest, HealthBarFillsItsFractionInWindowPixels) {
    HealthBarModel bar;
    bar.m_Shader = game().m_HealthBarShader.get();
    // Across the whole window width, a band in the middle.
    const float quad[6][2] = {{-1, -0.2f}, {1, -0.2f}, {-1, 0.2f}, {-1, 0.2f}, {1, -0.2f}, {1, 0.2f}};
    for (auto& p : quad) bar.m_Data.push_back({p[0], p[1], 0, 0, 0});
    bar.m_MinScreenX = 0;
    bar.m_MaxScreenX = kWidth;
    bar.m_Reversed = true;
    game().m_Bloom = false;
    const int y = kHeight / 2;

    gl().Clear();
    gl().Run([&] { bar.Draw(0.0f, 0.25f, {0, 1, 0, 1}, 1.0f); });
    auto row = gl().ReadAll(0);
    auto at = [&](int x) { return row[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_TRUE(Same(at(kWidth - 1), 0, 255, 0, 255)) << Show(at(kWidth - 1));
    EXPECT_TRUE(Same(at(kWidth * 3 / 4 + 1), 0, 255, 0, 255));
    EXPECT_TRUE(Same(at(kWidth * 3 / 4 - 2), 0, 0, 0, 0));
    // Half the colour at half alpha, blended onto the cleared bright output as the
    // window's blend state does it on every attachment: (0, 128 x 0.5, 0, 128).
    EXPECT_TRUE(Same(gl().Pixel(1, kWidth - 1, y), 0, 64, 0, 128, 2)) << "bright output is half";

    // Fractions clamp; the bloom setting dims red, green and blue to 80 %.
    game().m_Bloom = true;
    gl().Clear();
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
    EXPECT_TRUE(Same(mixed, 102, 0, 153, 255, 2)) << Show(mixed);
    EXPECT_TRUE(Same(gl().Pixel(0, 60, 20), 0, 0, 255, 255)) << "outside";
}
