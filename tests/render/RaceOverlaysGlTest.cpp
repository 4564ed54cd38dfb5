// The race frame's overlays over the race HUD, by read-back.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "core/Game.h"
#include "graphics/RenderText.h"
#include "library/SongData.h"
#include "platform/Time.h"
#include "render/RaceFrame.h"
#include "render/RenderThread.h"
#include "render/RenderThreadResources.h"
#include "song/Song.h"

namespace {

// The render thread's HUD objects on a 1280 x 720 window, with the song's
// fade-in from black and its card long over.
class RaceOverlaysGlTest : public GraphicsGlTest {
protected:
    RaceOverlaysGlTest() : m_ClockGuard(&m_Clock) {}
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        game().m_FontRobotoMonoLight.Load("Fonts/RobotoMono-Light.ttf", 1.0f);
        game().m_FontRobotoMonoLightItalic.Load("Fonts/RobotoMono-LightItalic.ttf", 1.0f);
        ASSERT_NE(game().m_FontRobotoMonoLight.Glyphs(), nullptr);
        m_Clock.AdvanceMs(5000);
        game().m_SongStartMs = 1;
        gl().SetWindowSize(1280, 720);
        // The HUD lays itself out by the window the render thread keeps.
        m_OldWindow[0] = g_WindowWidth.exchange(gl().Width());
        m_OldWindow[1] = g_WindowHeight.exchange(gl().Height());
        m_WindowSet = true;
        m_Hud = std::make_unique<RenderThreadResources>();
        gl().Run([this] { m_Hud->CreateBeforeTargets(game()); });
    }
    void TearDown() override {
        g_AutoPlay = false;
        if (m_Game) game().m_PracticeMode = false;
        m_Hud.reset();
        if (m_WindowSet) {
            g_WindowWidth = m_OldWindow[0];
            g_WindowHeight = m_OldWindow[1];
        }
        GraphicsGlTest::TearDown();
    }

    platform::FakeClock m_Clock{10'000'000};
    platform::ScopedClockSource m_ClockGuard;
    std::unique_ptr<RenderThreadResources> m_Hud;
    int m_OldWindow[2] = {0, 0};
    bool m_WindowSet = false;
};

}  // namespace

// "AUTOPLAY ON" near the top and "PRACTICE MODE" near the bottom stand in the
// middle of the window; the autoplay label shares its rows with the race clock
// and the place of a speed race but not their boxes.
TEST_F(RaceOverlaysGlTest, TheAutoplayAndPracticeLabelsStandCentredClearOfTheRaceClock) {
    SongData entry;
    entry.m_GameVersion = 2;
    Song song;
    song.m_SongData = &entry;
    song.RebuildTempoMap();
    Game& g = game();
    g.m_NumPlayers = 1;
    g.m_RaceMode = 2;
    g.m_PlayerCars[0].m_PlayerIndex = 0;
    g.m_PlayerCars[0].m_RigLevel = 2;
    const int W = gl().Width(), H = gl().Height();

    // Where the HUD pass puts the clock and the place.
    gl().Run([&] {
        t_CurrentSong = &song;
        g.DrawRaceHud(*m_Hud, RaceFrame{});
        t_CurrentSong = nullptr;
    });
    struct Box {
        const char* what;
        float left, top, right, bottom;
    };
    std::vector<Box> hud;
    for (const auto& [what, text] : {std::pair<const char*, RenderText*>{"clock", &m_Hud->m_RaceClock},
                                     {"place", &m_Hud->m_PlacementNumber},
                                     {"place suffix", &m_Hud->m_PlacementSuffix}}) {
        const sf::Vector2f at = text->GetCharacterPixelPosition(0);
        hud.push_back({what, at.x, at.y, at.x + static_cast<float>(text->GetPixelWidth()),
                       at.y + static_cast<float>(text->GetPixelHeight())});
        ASSERT_GT(text->GetPixelWidth(), 0) << what;
    }

    struct Case {
        const char* what;
        bool autoplay, practice;
        bool besideTheClock;  // in the clock's rows
    };
    const Case cases[] = {{"AUTOPLAY ON", true, false, true}, {"PRACTICE MODE", false, true, false}};
    for (const Case& c : cases) {
        g_AutoPlay = c.autoplay;
        g.m_PracticeMode = c.practice;
        gl().Clear();
        gl().Run([&] { g.DrawRaceOverlays(*m_Hud); });
        const Lit label = LitPixels();
        ASSERT_GT(label.count, 20) << c.what;
        EXPECT_NEAR((label.left + label.right + 1) / 2.0f, W / 2.0f, 2.0f)
            << c.what << " from " << label.left << " to " << label.right;
        EXPECT_EQ(label.top < hud[0].bottom && label.bottom >= hud[0].top, c.besideTheClock)
            << c.what << " rows " << label.top << ".." << label.bottom << " of " << H;
        for (const Box& b : hud) {
            const bool apart = label.right < b.left || label.left > b.right || label.bottom < b.top || label.top > b.bottom;
            EXPECT_TRUE(apart) << c.what << " over the " << b.what << ": x " << label.left << ".." << label.right
                               << ", " << b.what << " x " << b.left << ".." << b.right;
        }
    }
}
