// The bottom panel's texts sit at fixed places; with the game's fonts each label
// has to end before what the panel draws to its right, at the window sizes
// players use.
#include <gtest/gtest.h>

#include <memory>

#include "../core/CoreTestSupport.h"
#include "campaign/CampaignStartup.h"
#include "campaign/MissionScreenTexts.h"
#include "core/Game.h"
#include "graphics/GraphicsBase.h"
#include "support/GlHarness.h"

namespace {

struct PanelNeighbour {
    const char* what;
    RenderText MissionScreenTexts::*text;
    float x;      // where the text starts, mode 1
    float limit;  // where the next thing starts, mode 1
};

// The tab key prompt starts at 0.1927083; the value columns at 0.10546875 and
// 0.38368055 from the info block's anchor.
constexpr float kAnchor = 0.2986111f;
const PanelNeighbour kNeighbours[] = {
    {"MISSION DIFFICULTY before the tab key", &MissionScreenTexts::m_MissionDifficultyHeader, 0.09765625f,
     0.1927083f},
    {"TRACK before the track name", &MissionScreenTexts::m_TrackHeader, kAnchor + 0.041232638f,
     kAnchor + 0.10546875f},
    {"ARTIST before the artist", &MissionScreenTexts::m_ArtistHeader, kAnchor + 0.041232638f,
     kAnchor + 0.10546875f},
    {"DIFFICULTY before the difficulty name", &MissionScreenTexts::m_DifficultyHeader, kAnchor + 0.3190104f,
     kAnchor + 0.38368055f},
};

}  // namespace

TEST(MissionPanelLayout, EachLabelEndsBeforeWhatFollowsIt) {
    testsupport::LinkContentFonts();
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{1024, 576}}) {
        ScopedGame scoped;
        Game& game = *scoped;
        game.m_AssetFolder = ".\\";
        testsupport::GlHarness gl(game, w, h);
        if (!gl.Ok()) GTEST_SKIP() << gl.Problem();
        gl.Run([&] {
            game.m_FontRajdhaniBold.Load("Fonts/Rajdhani-Bold.ttf", 1.0f);
            game.m_FontRajdhaniRegular.Load("Fonts/Rajdhani-Regular.ttf", 1.0f);
            InitMissionScreenTexts();
            for (const PanelNeighbour& n : kNeighbours) {
                // A text is laid out when it is first drawn.
                RenderText& text = g_MissionScreenTexts.*n.text;
                text.Draw(n.x, 0.8f, 1.0f, 1.0f, 0);
                const float width = text.GetWidthInMode(1);
                EXPECT_GT(width, 0.0f) << n.what;
                EXPECT_LT(n.x + width, n.limit) << n.what << " at " << w << " x " << h;
            }
            // The tier rows are the regular cut.
            for (const RenderText& tier : g_MissionScreenTexts.m_TierNames)
                EXPECT_EQ(tier.m_Font, &game.m_FontRajdhaniRegular);
        });
        gl.Run([] { GraphicsBase::ReleaseMatching(nullptr); });
    }
}
