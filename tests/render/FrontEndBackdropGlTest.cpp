// The credits' monitor room laid from its still target gives the frame the room
// drawn in full gives: both colour outputs, pixel for pixel; over black, with
// grain and vignette kept too; and so does the whole credits frame.
#include <GL/glew.h>

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "platform/Time.h"
#include "render/ScreenStuff.h"
#include "screens/CreditsScreen.h"
#include "story/TerminalText.h"
#include "support/SceneOutputs.h"

namespace fs = std::filesystem;

namespace {

fs::path BackdropRunFolder() { return fs::path(KORVANE_BINARY).parent_path() / "run"; }

// Both colour outputs of the window's scene target. Depth is left out: nothing
// reads it after the room, and the room laid from its target leaves only the
// screens' depth.
using RoomFrame = testsupport::SceneOutputs;

class FrontEndBackdropGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(fs::is_directory(BackdropRunFolder() / "Objects"))
            << BackdropRunFolder() << " is not laid out (scripts/test does)";
        // The room's models and the programs from the laid-out run folder.
        game().m_AssetFolder = BackdropRunFolder().string() + "/";
        gl().Run([this] { game().BuildShaderPrograms(); });
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok())
            gl().Run([this] {
                if (stuff().m_Framebuffer) stuff().ReleaseTargets();
            });
        GraphicsGlTest::TearDown();
    }
    ScreenStuff& stuff() { return game().m_ScreenStuff; }

    void MakeTargets(int width, int height) {
        gl().SetWindowSize(width, height);
        gl().Run([&] {
            if (stuff().m_Framebuffer) stuff().ReleaseTargets();
            stuff().CreateTargets(width, height);
        });
        // The models' textures come with the next render events.
        gl().WaitFrames(3);
        for (int i = 0; i < 3; ++i) SetScreen(i, 0.2f + 0.3f * static_cast<float>(i), 0.1f, 0.6f, false);
    }

    // A terminal screen in one colour, or with a lit block as a typed line gives.
    void SetScreen(int index, float r, float g, float b, bool block) {
        gl().Run([&] {
            stuff().BindTerminalFramebuffer(index);
            glClearColor(r, g, b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (block) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(8, 8, 40, 12);
                glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            }
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        });
    }

    // A frame of the room over four coloured quarters (what shows where the room
    // lets it through), read back; `keep` lays the room from its still target,
    // `onBlack` has it stand on black instead.
    RoomFrame Frame(bool keep, bool withRoom = true, bool onBlack = false) {
        RoomFrame frame;
        gl().Run([&] {
            ScreenStuff& s = stuff();
            const int w = s.m_Width, h = s.m_Height;
            s.m_TerminalRoomCache.m_Enabled = keep;
            s.ClearScreen();
            glViewport(0, 0, w, h);
            glEnable(GL_SCISSOR_TEST);
            const float quarters[4][3] = {{0.9f, 0.2f, 0.1f}, {0.1f, 0.8f, 0.3f}, {0.2f, 0.3f, 0.9f}, {0.7f, 0.7f, 0.2f}};
            for (int q = 0; q < 4; ++q) {
                glScissor((q % 2) * w / 2, (q / 2) * h / 2, w / 2 + 1, h / 2 + 1);
                glClearColor(quarters[q][0], quarters[q][1], quarters[q][2], 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            if (withRoom) game().DrawTerminalRoom(onBlack);
            frame = ReadScene();
            s.m_TerminalRoomCache.m_Enabled = true;
        });
        return frame;
    }

    // The scene target as it stands (harness thread).
    RoomFrame ReadScene() {
        return testsupport::ReadSceneOutputs(stuff().m_Framebuffer, stuff().m_Width, stuff().m_Height);
    }

    // The grain and vignette laid over the room, from the run folder.
    bool LoadGrainAndVignette() {
        game().m_GrainBitmap = std::make_unique<Bitmap>();
        game().m_GrainBitmap->SetSource("Images\\grain.png", false);
        game().m_VignetteBitmap = std::make_unique<Bitmap>();
        game().m_VignetteBitmap->SetSource("Images\\vignette.png", false);
        int textures = 0;
        gl().Run([&] {
            textures = (BitmapTexture(game().m_GrainBitmap.get()) != 0) +
                       (BitmapTexture(game().m_VignetteBitmap.get()) != 0);
        });
        return textures == 2;
    }

    // Pixels whose scene colour differs between two frames.
    static int ScenePixelsApart(const RoomFrame& a, const RoomFrame& b) {
        int apart = 0;
        for (size_t i = 0; i + 3 < a.scene.size(); i += 4)
            if (a.scene[i] != b.scene[i] || a.scene[i + 1] != b.scene[i + 1] || a.scene[i + 2] != b.scene[i + 2]) ++apart;
        return apart;
    }
    static void ExpectSame(const RoomFrame& kept, const RoomFrame& drawn, const char* when) {
        EXPECT_EQ(ScenePixelsApart(kept, drawn), 0) << when;
        EXPECT_TRUE(kept.bright == drawn.bright) << when << ": the bright output differs";
    }
};

TEST_F(FrontEndBackdropGlTest, TheKeptRoomGivesTheFrameTheRoomDrawnInFullGives) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{320, 200}, Size{256, 160}}) {
        SCOPED_TRACE(testing::Message() << size.w << " x " << size.h);
        MakeTargets(size.w, size.h);
        const RoomFrame drawn = Frame(false);
        // The room covers much of the window.
        const int roomPixels = ScenePixelsApart(drawn, Frame(false, false));
        EXPECT_GT(roomPixels, size.w * size.h / 4);
        const int builds = stuff().m_TerminalRoomCache.m_Builds;
        const RoomFrame first = Frame(true);
        ExpectSame(first, drawn, "the frame that builds the still room");
        const RoomFrame second = Frame(true);
        ExpectSame(second, drawn, "a frame from the kept room");
        EXPECT_EQ(stuff().m_TerminalRoomCache.m_Builds, builds + 1) << "built once for two frames";

        // A line typed on the main screen shows through the kept room as it would.
        SetScreen(0, 0.2f, 0.1f, 0.6f, true);
        const RoomFrame typedDrawn = Frame(false);
        EXPECT_GT(ScenePixelsApart(typedDrawn, drawn), 0) << "the typed block shows on the screen";
        ExpectSame(Frame(true), typedDrawn, "after a line is typed");
        EXPECT_EQ(stuff().m_TerminalRoomCache.m_Builds, builds + 1) << "the screens do not rebuild the room";

        // A new visit builds it again.
        stuff().m_TerminalRoomCache.Invalidate();
        ExpectSame(Frame(true), typedDrawn, "after Invalidate");
        EXPECT_EQ(stuff().m_TerminalRoomCache.m_Builds, builds + 2);
    }
}

TEST_F(FrontEndBackdropGlTest, OnBlackTheKeptPictureWithGrainAndVignetteGivesTheFrameDrawnInFull) {
    MakeTargets(320, 200);
    const RoomFrame plain = Frame(false, true, true);
    ASSERT_TRUE(LoadGrainAndVignette());
    const RoomFrame drawn = Frame(false, true, true);
    EXPECT_GT(ScenePixelsApart(drawn, plain), 320 * 200 / 2) << "grain and vignette change most of the window";
    const int builds = stuff().m_TerminalRoomCache.m_Builds;
    ExpectSame(Frame(true, true, true), drawn, "the frame that builds the pictures");
    ExpectSame(Frame(true, true, true), drawn, "a frame from the kept pictures");

    SetScreen(0, 0.2f, 0.1f, 0.6f, true);
    const RoomFrame typedDrawn = Frame(false, true, true);
    EXPECT_GT(ScenePixelsApart(typedDrawn, drawn), 0) << "the typed block shows on the screen";
    ExpectSame(Frame(true, true, true), typedDrawn, "after a line is typed");
    EXPECT_EQ(stuff().m_TerminalRoomCache.m_Builds, builds + 1) << "the screens do not rebuild the room";

    // The room of a frame that does not stand on black comes from the same pictures.
    ExpectSame(Frame(true), Frame(false), "not on black");
    EXPECT_EQ(stuff().m_TerminalRoomCache.m_Builds, builds + 1);
}

// With every line typed (a second of the clock a frame) the credits' frame is
// the one drawn in full as the screen first drew it: the waveform under the
// opaque cover, the room drawn each time, grain and vignette over all. Their
// terminal screen is then drawn again only into new targets.
TEST_F(FrontEndBackdropGlTest, TheCreditsFrameIsTheFrameDrawnInFullOnceEveryLineIsTyped) {
    platform::FakeClock clock{10000000};
    platform::ScopedClockSource clockGuard{&clock};
    MakeTargets(320, 200);
    ASSERT_TRUE(LoadGrainAndVignette());
    gl().Run([this] { game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f); });
    CreditsScreen credits;
    credits.SetUp();
    const auto creditsFrame = [&] {
        RoomFrame frame;
        gl().Run([&] {
            stuff().ClearScreen();
            credits.Draw();
            frame = ReadScene();
        });
        return frame;
    };
    for (int i = 0; i < 80 && !(credits.m_NextLine.load() == 25 && TerminalText::IsFrontFinished()); ++i) {
        clock.AdvanceMs(1000);
        creditsFrame();
    }
    ASSERT_EQ(credits.m_NextLine.load(), 25);
    const auto fullFrame = [&] {
        RoomFrame frame;
        gl().Run([&] {
            stuff().m_TerminalRoomCache.m_Enabled = false;
            stuff().ClearScreen();
            game().DrawWaveformBackground();
            game().SetPackedColor(0, 0, 0, 255);
            DrawFilledScreenRect(game(), {0.0f, 0.0f, 1.0f, 1.0f}, 3);
            game().SetPackedColor(255, 255, 255, 255);
            game().DrawTerminalRoom();
            frame = ReadScene();
            stuff().m_TerminalRoomCache.m_Enabled = true;
        });
        return frame;
    };
    const RoomFrame typed = creditsFrame();
    ExpectSame(typed, fullFrame(), "every line typed");
    ExpectSame(creditsFrame(), typed, "the next frame");

    // Something else drawn on the main screen stays: the credits do not draw it again.
    SetScreen(0, 0.9f, 0.8f, 0.1f, false);
    const RoomFrame marked = creditsFrame();
    EXPECT_GT(ScenePixelsApart(marked, typed), 0);
    ExpectSame(marked, fullFrame(), "with the screen drawn elsewhere");
    // New targets (a window resize) get the typed screen again.
    MakeTargets(320, 200);
    ExpectSame(creditsFrame(), typed, "into new targets");
    gl().Run([this] { game().ClearTerminalTexts(); });
}

}  // namespace
