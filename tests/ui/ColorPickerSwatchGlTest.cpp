// The colour picker's swatch as drawn: the colour being edited on its dark panel,
// following every change.
#include <map>
#include <tuple>

#include "../graphics/GraphicsGlFixture.h"
#include "ui/ColorPicker.h"
#include "ui/NamedColors.h"

namespace {

using SwatchColour = std::tuple<int, int, int>;

class ColorPickerSwatchGlTest : public GraphicsGlTest {
protected:
    // How many scene pixels of each colour one drawing of the picker leaves on
    // opaque black, and the box of those in `box`.
    std::map<SwatchColour, int> DrawAndCount(ColorPicker& picker, SwatchColour box, Lit& boxed) {
        gl().Run([&] {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            picker.Draw();
        });
        std::map<SwatchColour, int> counts;
        const std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        boxed = Lit{};
        for (int y = 0; y < gl().Height(); ++y)
            for (int x = 0; x < gl().Width(); ++x) {
                const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                const SwatchColour c{p.r, p.g, p.b};
                ++counts[c];
                if (c != box) continue;
                ++boxed.count;
                boxed.left = std::min(boxed.left, x);
                boxed.right = std::max(boxed.right, x);
                boxed.top = std::min(boxed.top, y);
                boxed.bottom = std::max(boxed.bottom, y);
            }
        return counts;
    }
};

}  // namespace

TEST_F(ColorPickerSwatchGlTest, TheSwatchShowsTheEditedColourOnItsPanel) {
    ColorPicker picker(0.05f, 1);
    picker.SetUp();
    // Mode 1 on a 320 x 200 target: x in units of 320 pixels, y of 200.
    picker.SetRect({0.3f, 0.2f, 0.4f, 0.3f}, 1);
    const SwatchColour panel{39, 39, 39};
    struct Case {
        const char* name;
        sf::Color colour;
    };
    const Case cases[] = {
        {"azure", sf::Color(0, 127, 255, 255)},
        {"violet", g_NamedColors[25].m_Color},
        {"a custom colour", sf::Color(1, 2, 3, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker.Begin(PackColorBytes(c.colour));
        const SwatchColour want{c.colour.r, c.colour.g, c.colour.b};
        Lit swatch, panelBox;
        std::map<SwatchColour, int> counts = DrawAndCount(picker, want, swatch);
        DrawAndCount(picker, panel, panelBox);
        // The swatch spans the width less 0.004 and stands 0.047 high: about
        // 126 x 9 pixels.
        EXPECT_GT(counts[want], 126 * 8) << "the swatch";
        EXPECT_NEAR(swatch.Width(), 127, 3);
        EXPECT_NEAR(swatch.Height(), 10, 2);
        EXPECT_NEAR(swatch.left, 97, 2);
        EXPECT_NEAR(swatch.top, 40, 2);
        // The panel reaches 0.01 beyond the rectangle on every side and 0.301 down.
        EXPECT_GT(counts[panel], 1000) << "the panel";
        EXPECT_LT(panelBox.left, swatch.left);
        EXPECT_GT(panelBox.right, swatch.right);
        EXPECT_LT(panelBox.top, swatch.top);
        EXPECT_NEAR(panelBox.top, 38, 2);
        EXPECT_NEAR(panelBox.bottom, 98, 2);
    }
    // A change after Begin shows at the next drawing.
    picker.SetColor(PackColorBytes(sf::Color(250, 10, 20, 255)));
    const SwatchColour changed{250, 10, 20}, before{1, 2, 3};
    Lit swatch;
    std::map<SwatchColour, int> counts = DrawAndCount(picker, changed, swatch);
    EXPECT_GT(counts[changed], 126 * 8);
    EXPECT_EQ(counts[before], 0);
}
