// A plain dialog box as the screen particle pass draws it: the dark panel under
// the wrapped lines, taller for a buttons tutorial, read back from the harness.
#include <memory>
#include <string>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "render/DialogParticle.h"
#include "render/Particle.h"

namespace {

class DialogParticlesGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        game().m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
        ASSERT_NE(game().m_FontRajdhaniRegular.Glyphs(), nullptr);
        game().m_windowWidth = kWidth;
        game().m_windowHeight = kHeight;
        game().m_LayoutWidth = kWidth;
        gl().Run([] { ClearParticles(); });
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) gl().Run([] { ClearParticles(); });
        GraphicsGlTest::TearDown();
    }
    // One screen layer-1 pass over a box of that kind; true when drawn.
    void DrawBox(int kind, int device) {
        game().m_LastInputDevice = device;
        auto* box = new DialogParticle("Hold the line", "", 8.0f);
        box->m_ButtonsTutorialKind = kind;
        AddParticle(box);
        gl().Clear();
        gl().Run([] {
            DrawParticles(false, 0.0f, 1, 1);
            ClearParticles();
        });
    }
    // Rows (shares of the height) where the middle column is dark but covered,
    // and where it holds bright text.
    void Rows(float& panelBottom, float& firstText) {
        panelBottom = -1.0f;
        firstText = -1.0f;
        const std::vector<testsupport::Rgba> pixels = gl().ReadAll(0);
        for (int y = 0; y < gl().Height(); ++y) {
            bool panel = false, text = false;
            for (int x = 0; x < gl().Width(); ++x) {
                const testsupport::Rgba p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                if (p.a > 60 && p.r < 20 && p.g < 20 && p.b < 20) panel = true;
                if (p.r > 150 && p.g > 150 && p.b > 150) text = true;
            }
            const float share = static_cast<float>(y) / static_cast<float>(gl().Height());
            if (panel) panelBottom = share;
            if (text && firstText < 0.0f) firstText = share;
        }
    }
};

}  // namespace

TEST_F(DialogParticlesGlTest, APlainBoxIsDarkUnderItsLinesAndTallerForATutorial) {
    struct Case {
        const char* name;
        int kind, device;
        float panelBottom, firstLine;
    };
    // One line: the panel runs from 0.05 to 0.05 + 0.06 + base + 0.05.
    const Case cases[] = {
        {"no tutorial", 0, 0, 0.26f, 0.1f},
        {"tutorial, keyboard", 2, 0, 0.46f, 0.3f},
        {"tutorial, gamepad", 2, 1, 0.46f, 0.36f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawBox(c.kind, c.device);
        float panelBottom = 0.0f, firstText = 0.0f;
        Rows(panelBottom, firstText);
        EXPECT_NEAR(panelBottom, c.panelBottom, 0.015f);
        EXPECT_GE(firstText, c.firstLine - 0.01f);
        EXPECT_LT(firstText, c.firstLine + 0.05f);
        // The panel is black, see-through: 170 of 255.
        const testsupport::Rgba inside = gl().Pixel(0, 5, static_cast<int>(kHeight * 0.07f));
        EXPECT_LT(inside.r, 10);
        EXPECT_GT(inside.a, 60);
    }
}
