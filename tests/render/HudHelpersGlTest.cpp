// The HUD helpers by read-back: meter rows and prompt pictures.
#include <gtest/gtest.h>

#include "../graphics/GraphicsGlFixture.h"
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "campaign/RequirementMeter.h"
#include "core/Game.h"
#include "graphics/RenderText.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "render/GameScreenMessages.h"
#include "render/RenderThread.h"
#include "song/Song.h"

namespace {

// Rows of the scene with a red pixel in column x.
std::vector<int> RedRows(testsupport::GlHarness& gl, int x) {
    std::vector<int> rows;
    const std::vector<testsupport::Rgba> pixels = gl.ReadAll(0);
    for (int y = 0; y < gl.Height(); ++y) {
        const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl.Width() + x];
        if (p.r > 200 && p.g < 50 && p.b < 50) rows.push_back(y);
    }
    return rows;
}

}  // namespace

// Each meter drawn in one pass stands 0.08 window heights above the last; the
// fill follows the value clamped to 0..1.
TEST_F(GraphicsGlTest, MetersStackOnRowsAndFillTheirValue) {
    RequirementMeter meter;
    meter.m_Color = sf::Color(255, 0, 0, 255);
    meter.m_Value = 2.0f;
    const float H = static_cast<float>(kHeight);
    const float U = static_cast<float>(game().m_LayoutWidth.load());
    const int left = static_cast<int>(kWidth / 2.0f - U / 2.0f);
    const int x = left + static_cast<int>(H * (meter.m_X + 0.5f * meter.m_Width));
    gl().Clear();
    gl().Run([&] {
        game().m_MeterRow = 0;
        meter.Draw(game(), 1.0f);
        meter.Draw(game(), 1.0f);
    });
    EXPECT_EQ(game().m_MeterRow, -2);
    const std::vector<int> rows = RedRows(gl(), x);
    ASSERT_FALSE(rows.empty());
    // Two bands: the first row's top at (y + 0.019) H, the second 0.08 H above.
    const int first = static_cast<int>((meter.m_Y + 0.019f) * H);
    const int second = static_cast<int>((meter.m_Y + 0.019f - 0.08f) * H);
    EXPECT_NEAR(rows.front(), second, 1);
    EXPECT_NEAR(rows.back(), first + static_cast<int>((meter.m_Height - 0.019f) * H) - 1, 1);
    bool gap = false;
    for (size_t i = 1; i < rows.size(); ++i) gap = gap || rows[i] != rows[i - 1] + 1;
    EXPECT_TRUE(gap) << "the two meters overlap";

    // A value of 0 fills nothing (the grey background stays).
    meter.m_Value = -1.0f;
    gl().Clear();
    gl().Run([&] {
        game().m_MeterRow = 0;
        meter.Draw(game(), 1.0f);
    });
    EXPECT_TRUE(RedRows(gl(), x).empty());
}

// A gamepad prompt whose binding is outside 0..21, or an unbound key, draws no
// picture or text (the frame picture is not loaded here).
TEST_F(GraphicsGlTest, PromptsWithoutABindingDrawNothing) {
    game().m_LastInputDevice = 1;
    for (int& binding : game().m_ControllerBindings) binding = 40;
    gl().Clear();
    gl().Run([&] { game().DrawInputPrompt(0, {10, 10, 40, 40}, 1.0f, 1.0f, true); });
    EXPECT_EQ(LitPixels().count, 0);
    game().m_LastInputDevice = 0;
    for (KeyBinding& key : game().m_KeyBindings) key = KeyBinding{};
    gl().Clear();
    gl().Run([&] { game().DrawInputPrompt(0, {10, 10, 40, 40}, 1.0f); });
    EXPECT_EQ(LitPixels().count, 0);
}

namespace {

// Rows of the scene holding a pixel near the colour (r, g, b).
int RowsOfColour(testsupport::GlHarness& gl, int r, int g, int b) {
    const std::vector<testsupport::Rgba> pixels = gl.ReadAll(0);
    int rows = 0;
    for (int y = 0; y < gl.Height(); ++y) {
        bool found = false;
        for (int x = 0; x < gl.Width() && !found; ++x) {
            const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl.Width() + x];
            found = std::abs(p.r - r) < 8 && std::abs(p.g - g) < 8 && std::abs(p.b - b) < 8;
        }
        rows += found;
    }
    return rows;
}

}  // namespace

// The render thread draws a player's panel and reads its speed while the main
// thread damages, heals, charges and drains the rig and runs its movement step:
// health, shield, boost power and speed scale are read whole, and once the rig
// is left alone the bars show what it holds.
TEST_F(GraphicsGlTest, TheTwoPlayerPanelFollowsTheRigTheMainThreadChanges) {
    SongData entry;
    entry.m_GameVersion = 2;
    Song song;
    song.m_SongData = &entry;
    song.RebuildTempoMap();
    t_CurrentSong = &song;
    Car& rig = game().m_PlayerCars[0];
    rig.m_PlayerIndex = 0;
    rig.m_RigLevel = 2;
    rig.SetUpStats();
    rig.Heal(rig.GetMaxHealth(), false);
    rig.m_BoostAvailable = true;
    // A shield while the threads race: damage wears it and the step regrows it.
    rig.m_MaxShield = 20.0f;
    // The panel lays itself out by the window the render thread keeps.
    const int windowWidth = g_WindowWidth.exchange(gl().Width());
    const int windowHeight = g_WindowHeight.exchange(gl().Height());
    RenderText velocity, speed, health, boost;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::atomic<bool> finite{true};
    std::thread render([&] {
        while (!stop.load() || frames.load() < 20) {
            gl().Run([&] {
                t_CurrentSong = &song;
                game().DrawTwoPlayerPanel(rig, velocity, speed, health, boost);
                if (!std::isfinite(rig.GetSpeedFactor())) finite = false;
            });
            frames.fetch_add(1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        const int64_t t = 44100 + 735 * i;
        rig.TakeDamage(3.0f, i % 2 == 0, false);
        rig.Heal(2.0f, false);
        rig.AddBoostPower(1.0f, false, false, false);
        rig.SpendBoostPower(0.5f, false);
        rig.Move(static_cast<float>(t) / 44100.0f, static_cast<float>(song.SamplesToPosition(t)), t);
    }
    stop = true;
    render.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(frames.load(), 20);
    rig.m_MaxShield = 0.0f;

    // A full gauge and half the health: the health bar stands half as high.
    rig.Heal(rig.GetMaxHealth(), false);
    rig.TakeDamage(rig.GetMaxHealth() / 2.0f, false, false);
    rig.AddBoostPower(rig.GetBoostCapacity(), false, false, false);
    gl().Clear();
    gl().Run([&] {
        game().DrawTwoPlayerPanel(rig, velocity, speed, health, boost);
        t_CurrentSong = nullptr;
    });
    g_WindowWidth = windowWidth;
    g_WindowHeight = windowHeight;
    t_CurrentSong = nullptr;
    const int healthRows = RowsOfColour(gl(), 226, 158, 62);
    const int boostRows = RowsOfColour(gl(), 150, 180, 225);
    ASSERT_GT(boostRows, 10);
    EXPECT_NEAR(healthRows, boostRows / 2.0, 1.5);
}

namespace {

// A window-sized target, so that message lines are glyphs of real size.
class MessageFloodGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LinkContentFonts();
        m_Game = std::make_unique<ScopedGame>();
        game().m_AssetFolder = ".\\";
        m_Harness = std::make_unique<testsupport::GlHarness>(game(), 960, 540);
        if (!m_Harness->Ok()) GTEST_SKIP() << m_Harness->Problem();
        m_Harness->BuildGameShaders();
        game().m_FontVT323.Load("Fonts/VT323-Regular.ttf", 1.0f);
        ASSERT_NE(game().m_FontVT323.Glyphs(), nullptr);
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) m_Harness->Run([this] {
                game().FreeScreenMessages();
                GraphicsBase::ReleaseMatching(nullptr);
            });
        m_Harness.reset();
        m_Game.reset();
    }
    Game& game() { return **m_Game; }
    void Post(int count) {
        for (int i = 0; i < count; ++i) {
            auto message = std::make_unique<ScreenMessage>();
            message->text = "message " + std::to_string(i) + " of the flood";
            game().m_ShownScreenMessages.push_back(std::move(message));
        }
    }
    std::vector<testsupport::Rgba> Read() { return m_Harness->ReadAll(0); }
    // The picture of every shown line drawn on its own, newest at the bottom.
    std::vector<testsupport::Rgba> DrawEachLine() {
        m_Harness->Clear();
        m_Harness->Run([this] {
            game().SetSingleViewport();
            float y = 1.0f;
            for (auto it = game().m_ShownScreenMessages.rbegin(); it != game().m_ShownScreenMessages.rend(); ++it) {
                y -= 0.015f;
                (*it)->displayText.Draw(0.031f, y, 1.0f);
            }
        });
        return Read();
    }
    std::unique_ptr<ScopedGame> m_Game;
    std::unique_ptr<testsupport::GlHarness> m_Harness;
};

int DifferingPixels(const std::vector<testsupport::Rgba>& a, const std::vector<testsupport::Rgba>& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
    return differing;
}

int LitRowsOf(const std::vector<testsupport::Rgba>& pixels, int width, int height) {
    int rows = 0;
    for (int y = 0; y < height; ++y) {
        bool lit = false;
        for (int x = 0; x < width && !lit; ++x) lit = pixels[static_cast<size_t>(y) * width + x].a > 128;
        rows += lit;
    }
    return rows;
}

}  // namespace

// The shown lines go out in one call, yet the picture is the one each line's
// own draw makes, the 600 of a flood included (those above the window are not
// drawn at all); a new line moves the others up, and the list follows it.
TEST_F(MessageFloodGlTest, AFloodDrawsWhatEachLineWouldDraw) {
    const int width = m_Harness->Width(), height = m_Harness->Height();
    for (const int count : {1, 600}) {
        SCOPED_TRACE(count);
        game().m_ShownScreenMessages.clear();
        Post(count);
        // Built in one frame, drawn from the kept list in the next.
        for (int frame = 0; frame < 2; ++frame) {
            m_Harness->Clear();
            m_Harness->Run([this] {
                game().SetSingleViewport();
                DrawShownScreenMessages(game());
            });
        }
        const std::vector<testsupport::Rgba> together = Read();
        const std::vector<testsupport::Rgba> each = DrawEachLine();
        EXPECT_EQ(DifferingPixels(together, each), 0);
        // One line near the bottom; the flood fills the window to its top.
        const int rows = LitRowsOf(each, width, height);
        if (count == 1) EXPECT_LT(rows, height / 20);
        else EXPECT_GT(rows, height / 2);
    }

    // One more line: everything moves up a line, and the list is rebuilt.
    Post(1);
    m_Harness->Clear();
    m_Harness->Run([this] { DrawShownScreenMessages(game()); });
    const std::vector<testsupport::Rgba> moved = Read();
    EXPECT_EQ(DifferingPixels(moved, DrawEachLine()), 0);
}
