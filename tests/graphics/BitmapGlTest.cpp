/*
 * Draws real pictures into a 320 x 200 scene and reads the pixels back to check when a Bitmap
 * makes its texture, where it puts its quad and when it gives both up. The fixture writes a red
 * and a green picture of 200 x 100 to disk. Draws go through gl().Run so the GL calls happen on
 * the render thread, while the pixel and member checks mostly stay on the test thread. The first
 * draw without a texture only makes one, so a test draws once, clears the scene, and draws again
 * before it measures.
 */
#include "GraphicsFixtures.h"
#include "GraphicsGlFixture.h"
#include "graphics/Bitmap.h"
#include "render/RenderEvent.h"

using graphicsfixtures::WriteImage;

namespace {

class BitmapGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip has to be
        // tested again here.
        if (IsSkipped()) return;
        WriteImage("Images/red.png", 200, 100, sf::Color::Red);
        WriteImage("Images/green.png", 200, 100, sf::Color::Green);
    }

    // Draws on the render thread and returns what Draw returned.
    ScreenRect DrawOnce(Bitmap& bitmap, const ScreenRect& layout, float alpha = 1.0f, int aspect = 0,
                        int mode = 0) {
        ScreenRect result;
        // The lambda writes to a local by reference, so this relies on Run returning only after
        // the draw is over.
        gl().Run([&] { result = bitmap.Draw(layout, alpha, aspect, mode); });
        return result;
    }

    testsupport::Rgba Centre(const ScreenRect& r) {
        return gl().Pixel(0, static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
    }

    float AlphaUniform() {
        // Neither end of the alpha range, so a read that sets nothing cannot pass for 0 or 1.
        float value = -1.0f;
        gl().Run([&] {
            GLuint program = game().m_SFMLModelShader->m_ShaderProgram;
            glGetUniformfv(program, game().m_SFMLModelShader->alphaLocation, &value);
        });
        return value;
    }
};

// Compares with a small tolerance, since fractions such as 0.1f times the window size are not
// exact in float.
bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.w - b.w) < 1e-4f &&
           std::abs(a.h - b.h) < 1e-4f;
}

}  // namespace

TEST_F(BitmapGlTest, FirstDrawMakesTheTextureAndTheNextDraws) {
    Bitmap bitmap("Images\\red.png");
    const ScreenRect layout{0.1f, 0.05f, 0.25f, 0.2f};
    gl().Clear();
    ScreenRect first = DrawOnce(bitmap, layout, 1.0f, 0, 3);
    // The draw that makes the texture hands the layout back unscaled, still in fractions, and
    // lights no pixel.
    EXPECT_TRUE(SameRect(first, layout));
    EXPECT_EQ(LitPixels().count, 0);
    ASSERT_NE(bitmap.m_Texture, nullptr);
    EXPECT_EQ(bitmap.m_Image, nullptr);  // pixels leave the CPU with the texture
    EXPECT_TRUE(bitmap.m_Texture->isSmooth());

    ScreenRect second = DrawOnce(bitmap, layout, 1.0f, 0, 3);
    // Mode 3 takes fractions of the window: 0.1 * 320 = 32, 0.05 * 200 = 10, 0.25 * 320 = 80 and
    // 0.2 * 200 = 40.
    EXPECT_TRUE(SameRect(second, {32.0f, 10.0f, 80.0f, 40.0f}));
    Lit lit = LitPixels();
    EXPECT_EQ(lit.left, 32);
    EXPECT_EQ(lit.top, 10);
    EXPECT_EQ(lit.Width(), 80);
    EXPECT_EQ(lit.Height(), 40);
    testsupport::Rgba p = Centre(second);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 0);
}

TEST_F(BitmapGlTest, ModesAspectsAndAlpha) {
    Bitmap bitmap("Images\\red.png");
    // Uses up the draw that only makes the texture, so each case below needs a single draw.
    DrawOnce(bitmap, {0, 0, 1, 1});
    struct Case {
        const char* name;
        ScreenRect layout;
        int aspect;
        int mode;
        int defaultMode;
        ScreenRect want;
    };
    // 320 x 200 window: the 16:10 area is the whole window.
    const Case cases[] = {
        {"mode 4 is the default mode", {0.1f, 0.1f, 0.25f, 0.25f}, 0, 4, 3, {32, 20, 80, 50}},
        {"mode 4 with default 0", {5, 6, 7, 8}, 0, 4, 0, {5, 6, 7, 8}},
        // 0.5 heights high: the 2:1 image is one height (200 px) wide.
        {"width follows the height", {0.0f, 0.0f, 0.1f, 0.5f}, 1, 2, 0, {0, 0, 200, 100}},
        {"height follows the width", {10, 10, 100, 13}, 2, 0, 0, {10, 10, 100, 50}},
        {"stretched", {10, 10, 100, 13}, 0, 0, 0, {10, 10, 100, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Matters only to the mode 4 cases: with default 3 the layout is scaled as fractions, 0.25
        // * 200 = 50 high, and with default 0 it is taken as pixels.
        bitmap.m_DefaultScreenMode = c.defaultMode;
        gl().Clear();
        ScreenRect r = DrawOnce(bitmap, c.layout, 1.0f, c.aspect, c.mode);
        EXPECT_TRUE(SameRect(r, c.want)) << r.x << " " << r.y << " " << r.w << " " << r.h;
        Lit lit = LitPixels();
        EXPECT_EQ(lit.Width(), static_cast<int>(c.want.w));
        EXPECT_EQ(lit.Height(), static_cast<int>(c.want.h));
    }

    gl().Clear();
    // Alpha is clamped to 0..1 before it reaches the shader: 1.5 arrives as 1 and -0.2 as 0.
    DrawOnce(bitmap, {10, 10, 50, 50}, 1.5f);
    EXPECT_FLOAT_EQ(AlphaUniform(), 1.0f);
    EXPECT_EQ(gl().Pixel(0, 30, 30).a, 255);
    gl().Clear();
    DrawOnce(bitmap, {10, 10, 50, 50}, -0.2f);
    EXPECT_FLOAT_EQ(AlphaUniform(), 0.0f);
    EXPECT_EQ(LitPixels().count, 0);
}

TEST_F(BitmapGlTest, NewSourceShowsOnlyAfterTheTextureIsReleased) {
    Bitmap bitmap("Images\\red.png");
    const ScreenRect layout{10, 10, 40, 40};
    DrawOnce(bitmap, layout);
    // Only the source changes here; the red texture stays in use until it is released.
    bitmap.SetSource("Images\\green.png", false);
    gl().Clear();
    DrawOnce(bitmap, layout);
    EXPECT_EQ(gl().Pixel(0, 30, 30).r, 255) << "still the old picture";

    gl().Run([&] { bitmap.ReleaseGpu(); });
    EXPECT_EQ(bitmap.m_Texture, nullptr);
    // This draw makes the texture from the new source, and the one after the clear shows it.
    DrawOnce(bitmap, layout);
    gl().Clear();
    DrawOnce(bitmap, layout);
    testsupport::Rgba p = gl().Pixel(0, 30, 30);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 255);
}

TEST_F(BitmapGlTest, ReleaseEventRereadsTheFileAndUnloadFreesBoth) {
    Bitmap bitmap("Images\\red.png");
    const ScreenRect layout{10, 10, 40, 40};
    DrawOnce(bitmap, layout);
    // Same path, new colour: blue can only appear if the file is read again after the release.
    WriteImage("Images/red.png", 200, 100, sf::Color::Blue);
    // The null filter also reaches this bitmap, which has no tags, and the final true waits for
    // the event so the result can be checked at once.
    game().DoRendererEvent(RenderEvent_ReleaseTagged, nullptr, true);
    EXPECT_EQ(bitmap.m_Texture, nullptr);
    // As after a video-settings change: the programs come back, the texture does not.
    game().DoRendererEvent(RenderEvent_RecreateAll, nullptr, true);
    EXPECT_EQ(bitmap.m_Texture, nullptr);
    DrawOnce(bitmap, layout);
    gl().Clear();
    DrawOnce(bitmap, layout);
    EXPECT_EQ(gl().Pixel(0, 30, 30).b, 255);

    bitmap.Preload();  // an image held beside the texture
    ASSERT_NE(bitmap.m_Image, nullptr);
    game().DoRendererEvent(RenderEvent_UnloadTagged, nullptr, true);
    EXPECT_EQ(bitmap.m_Image, nullptr);
    EXPECT_EQ(bitmap.m_Texture, nullptr);
}

TEST_F(BitmapGlTest, PendingTexturesAndTheDeletionAfterTheFrame) {
    auto bitmap = std::make_unique<Bitmap>("Images\\red.png");
    // Makes the textures of pending bitmaps without a draw; the pixels are freed but the size
    // stays known.
    game().DoRendererEvent(RenderEvent_CreateTextures, nullptr, true);
    ASSERT_NE(bitmap->m_Texture, nullptr);
    EXPECT_EQ(bitmap->m_Image, nullptr);
    EXPECT_EQ(bitmap->m_Width, 200);

    // Destroyed during a frame: the texture lives until that frame is over.
    GLuint name = bitmap->m_Texture->getNativeHandle();
    gl().Run([&] {
        bitmap.reset();
        EXPECT_TRUE(glIsTexture(name));
    });
    // A second Run falls after the end of the frame in which the bitmap died, when its queued
    // texture has been deleted.
    gl().Run([&] { EXPECT_FALSE(glIsTexture(name)); });
}

TEST_F(BitmapGlTest, UnreadableImagesDrawNothing) {
    testsupport::WriteFile("Images/broken.png", "not a picture");
    for (const char* name : {"Images\\broken.png", "Images\\missing.png"}) {
        SCOPED_TRACE(name);
        Bitmap bitmap(name);
        gl().Clear();
        // Aspects 1 and 2 work out one side from the picture's proportions; at 0 x 0 a plain
        // division would give NaN or infinity.
        for (int aspect : {0, 1, 2}) {
            DrawOnce(bitmap, {10, 10, 40, 40}, 1.0f, aspect);
            // Drawn twice because even a good picture shows nothing the first time.
            ScreenRect r = DrawOnce(bitmap, {10, 10, 40, 40}, 1.0f, aspect);
            EXPECT_TRUE(std::isfinite(r.w) && std::isfinite(r.h));
        }
        EXPECT_EQ(bitmap.m_Width, 0);
        EXPECT_EQ(LitPixels().count, 0);
    }
}
