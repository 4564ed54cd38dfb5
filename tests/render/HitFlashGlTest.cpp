// Hit flashes in pixels: a flash activated by a hit lies on the track ahead of
// the rig in its column, in the column's colour, and is gone 7350 samples of
// track time later. Drawn with the game's programs into the harness target.
#include <memory>
#include <vector>

#include "../graphics/GraphicsGlFixture.h"
#include "RenderTestSupport.h"
#include "library/SongData.h"
#include "render/HitFlash.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

class HitFlashGlTest : public GraphicsGlTest {
protected:
    void SetUp() override {
        GraphicsGlTest::SetUp();
        if (IsSkipped()) return;
        rendertest::LinkContentObjects();
        gl().Run([this] { game().BuildShaderPrograms(); });
        m_Entry.m_GameVersion = 2;
        m_Song.m_SongData = &m_Entry;
        m_Song.RebuildTempoMap();
        Car& rig = game().m_PlayerCars[0];
        rig.m_RigLevel = 2;
        rig.m_PlayerIndex = 0;
        rig.SetUpStats();
    }
    void TearDown() override {
        if (m_Harness && m_Harness->Ok()) gl().Run([this] {
                t_CurrentSong = nullptr;
                glDeleteProgram(game().m_FlatColorShader.m_Program);
            });
        GraphicsGlTest::TearDown();
    }
    RaceFrame FrameAt(int64_t t) {
        RaceFrame frame;
        frame.drawTime = t;
        frame.trackTime = m_Song.AudioToTrackSamples(t);
        frame.beat = m_Song.SamplesToPosition(t);
        return frame;
    }
    // One "draw hit flashes" step of player 1's view at song time t after the
    // frame's placement; the pixels of the scene target.
    std::vector<testsupport::Rgba> DrawAt(int64_t t) {
        gl().Clear();
        gl().Run([this, t] {
            t_CurrentSong = &m_Song;
            RaceFrame frame = FrameAt(t);
            game().ComputeRaceCamera(0, frame);
            game().PlaceHitFlashes(0, frame);
            game().DrawHitFlashes(0, frame);
            glFinish();
        });
        return gl().ReadAll(0);
    }
    // Pixels near the colour and their mean column.
    struct Match {
        int count = 0;
        float meanX = 0.0f;
        int top = 1 << 30;
        int bottom = -1;
    };
    Match Matching(const std::vector<testsupport::Rgba>& pixels, const sf::Color& c) {
        Match m;
        double sumX = 0.0;
        for (int y = 0; y < gl().Height(); ++y)
            for (int x = 0; x < gl().Width(); ++x) {
                const testsupport::Rgba& p = pixels[static_cast<size_t>(y) * gl().Width() + x];
                if (p.a < 128 || std::abs(p.r - c.r) > 40 || std::abs(p.g - c.g) > 40 || std::abs(p.b - c.b) > 40)
                    continue;
                ++m.count;
                sumX += x;
                m.top = std::min(m.top, y);
                m.bottom = std::max(m.bottom, y);
            }
        if (m.count) m.meanX = static_cast<float>(sumX / m.count) / static_cast<float>(gl().Width());
        return m;
    }

    SongData m_Entry;
    Song m_Song;
};

}  // namespace

TEST_F(HitFlashGlTest, AFlashLiesAheadInItsColumnColourAndIsGoneAfter7350Samples) {
    const int64_t t = 22050;
    float previousX = -1.0f;
    // Columns 0 to 3 run from the left of the screen to the right.
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        SongNote note;
        note.m_ButtonType = type;
        const int64_t start = m_Song.AudioToTrackSamples(t) - 10;
        gl().Run([&] { game().ActivateHitFlash(0, note, start); });
        const sf::Color colour = game().NoteColorForType(type);
        const Match lit = Matching(DrawAt(t), colour);
        EXPECT_GT(lit.count, 50);
        EXPECT_GT(lit.meanX, previousX);
        // From just ahead of the rig, low in the view, up the track ahead.
        EXPECT_GT(lit.bottom, gl().Height() * 3 / 4);
        EXPECT_LT(lit.top, lit.bottom - gl().Height() / 4);
        previousX = lit.meanX;
        // 7350 samples of track time later it is drawn once more (at alpha 0)
        // and ends; afterwards nothing of it shows.
        const int64_t later = t + 7351;
        EXPECT_EQ(Matching(DrawAt(later), colour).count, 0);
        EXPECT_FALSE(game().m_HitFlashSlots[0][type].m_Active);
    }
}

TEST_F(HitFlashGlTest, AFlashStartedThisFrameIsNotDrawnUntilTheNext) {
    SongNote note;
    note.m_ButtonType = 2;
    const int64_t t = 22050;
    game().m_HitFlashRequests.enqueue(HitFlashRequest{0, note});
    const sf::Color colour = game().NoteColorForType(2);
    EXPECT_EQ(Matching(DrawAt(t), colour).count, 0);
    EXPECT_TRUE(game().m_HitFlashSlots[0][2].m_Active);
    EXPECT_GT(Matching(DrawAt(t + 735), colour).count, 50);
}
