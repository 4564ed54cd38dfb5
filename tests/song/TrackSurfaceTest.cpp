/*
 * Builds the surface strips of a track with GenerateTrackVertices and checks when they appear, how
 * runs of track types split them, and what geometry, texture and shader they carry. The fixture
 * pairs a new default track with a short song; a test sets the type timeline, builds, then reads
 * m_SurfacePieces, often through Pieces(), which reduces each piece to its type and quad count.
 * The game and the current mission are shared state that decides the outcome.
 */
#include <gtest/gtest.h>

#include "campaign/MissionNode.h"
#include "graphics/Bitmap.h"
#include "graphics/Shader.h"
#include "platform/Random.h"
#include "render/DamagingTrack.h"
#include "song/TrackTestSupport.h"

using namespace tracktest;

namespace {

class TrackSurfaceTest : public ::testing::Test {
protected:
    TrackSurfaceTest() { m_Song.EndAtBeat(*m_Game, 8.0); }
    // A test may point this global at mission nodes on its own stack, so it is cleared before the
    // next test could read a dangling pointer.
    ~TrackSurfaceTest() override { t_CurrentMission = nullptr; }

    void SetTypes(std::initializer_list<std::pair<float, int>> nodes) {
        m_Track.m_TrackTypes.m_Nodes.clear();
        for (auto [beat, type] : nodes) m_Track.m_TrackTypes.SetValue(Position(beat), static_cast<TrackType>(type), 0);
    }

    // (type, quads) of each piece in order.
    std::vector<std::pair<int, size_t>> Pieces() {
        m_Track.GenerateTrackVertices(&m_Song.song);
        std::vector<std::pair<int, size_t>> out;
        // Six vertices make one quad, so 96 vertices count as 16.
        for (const auto& piece : m_Track.m_SurfacePieces) out.emplace_back(piece->type, piece->model->m_Data.size() / 6);
        return out;
    }

    // Members are destroyed in reverse order, so the track and its pieces go before the game whose
    // textures and shader the pieces point at.
    ScopedGame m_Game;
    SongFixture m_Song;  // 120 BPM, ends at beat 8: two segments
    Track m_Track;
};

using PieceList = std::vector<std::pair<int, size_t>>;

}  // namespace

TEST_F(TrackSurfaceTest, OnlyWhereDamagingTrackIsEnabled) {
    MissionNode plain;
    MissionNode damaging;
    damaging.m_DamagingTrackEnabled = true;
    struct Case {
        int gameVersion;
        MissionNode* mission;
        bool pieces;
    };
    // Below game version 2 the strips are built whatever the mission; from 2 on they need a
    // mission with the flag set.
    const Case cases[] = {{0, nullptr, true}, {1, &plain, true}, {2, nullptr, false},
                          {3, &plain, false}, {2, &damaging, true}};
    for (const Case& c : cases) {
        m_Song.entry.m_GameVersion = c.gameVersion;
        t_CurrentMission = c.mission;
        EXPECT_EQ(IsDamagingTrackEnabled(&m_Song.song), c.pieces) << c.gameVersion;
        EXPECT_EQ(Pieces().empty(), !c.pieces) << c.gameVersion;
    }
    // The damaging mission of the last case is still current here, so the null song alone makes
    // the answer false.
    EXPECT_FALSE(IsDamagingTrackEnabled(nullptr));
}

TEST_F(TrackSurfaceTest, PiecesFollowTheTypeRuns) {
    struct Case {
        const char* what;
        std::initializer_list<std::pair<float, int>> types;
        PieceList pieces;
    };
    // A beat is 16 quads and a segment four beats, or 64. In the second case the segment from beat
    // 4 changes type at beat 5, hence 16 + 48, and type 4 is still cut at beat 4. In the third,
    // beats 1 to 2 yield no piece, so the first segment has only 16 + 32.
    const Case cases[] = {
        {"one type a segment", {}, {{1, 64}, {1, 64}}},
        {"a change at c + 1", {{0.0f, 4}, {5.0f, 1}}, {{4, 64}, {4, 16}, {1, 48}}},
        {"a run of 5 leaves a gap", {{1.0f, 5}, {2.0f, 4}}, {{1, 16}, {4, 32}, {4, 64}}},
        {"2 and 8 show as 1", {{0.0f, 2}, {4.0f, 8}}, {{1, 64}, {1, 64}}},
        {"damage shows as normal outside a mission", {{0.0f, 3}, {4.0f, 6}}, {{1, 64}, {1, 64}}},
    };
    for (const Case& c : cases) {
        SetTypes(c.types);
        EXPECT_EQ(Pieces(), c.pieces) << c.what;
    }
    // Runs of 9 next to runs of 1 stay apart though both draw as 1.
    SetTypes({{2.0f, 9}});
    EXPECT_EQ(Pieces(), (PieceList{{1, 32}, {1, 32}, {1, 64}}));
}

// Each strip wears the game's surface texture of its type (9 as 1) and the
// full-bright shader.
TEST_F(TrackSurfaceTest, StripsTakeTheGamesSurfaceTextureAndShader) {
    for (int type : {1, 4}) m_Game->m_TrackSurfaceTextures[type] = std::make_unique<Bitmap>();
    SetTypes({{0.0f, 4}, {5.0f, 9}});
    m_Track.GenerateTrackVertices(&m_Song.song);
    ASSERT_EQ(m_Track.m_SurfacePieces.size(), 3u);
    const Bitmap* expected[3] = {m_Game->m_TrackSurfaceTextures[4].get(), m_Game->m_TrackSurfaceTextures[4].get(),
                                 m_Game->m_TrackSurfaceTextures[1].get()};
    for (size_t i = 0; i < 3; ++i) {
        const Model& model = *m_Track.m_SurfacePieces[i]->model;
        EXPECT_EQ(model.m_DiffuseOverride, expected[i]) << i;
        EXPECT_NE(model.m_DiffuseOverride, nullptr) << i;
        EXPECT_EQ(model.m_Shader, m_Game->m_FullBrightShader.get()) << i;
    }
    // Deleted before the textures they point at.
    m_Track.m_SurfacePieces.clear();
}

TEST_F(TrackSurfaceTest, StripGeometry) {
    SetTypes({{0.0f, 4}, {1.0f, 1}});
    Pieces();
    ASSERT_EQ(m_Track.m_SurfacePieces.size(), 3u);
    const TrackSurfacePiece& first = *m_Track.m_SurfacePieces[0];
    const TrackSurfacePiece& second = *m_Track.m_SurfacePieces[1];
    const Model& model = *first.model;
    EXPECT_EQ(model.m_Name, "track");
    EXPECT_EQ(model.m_DefaultSpecularStrength, 0.4f);
    EXPECT_EQ(model.m_DefaultReflectiveStrength, 0.3f);
    // 17 frames 0.5 s / 16 apart: 100 units a second, 8 units either side.
    ASSERT_EQ(model.m_Data.size(), 16u * 6u);
    // The first quad: triangles (A, B, A') and (B', A', B), each stored reversed.
    const Model::Data* q = model.m_Data.data();
    // z is compared with itself, so only x and y are settled here; z gets its own tolerance below.
    EXPECT_EQ(q[2].position, math::Vec3(8.0f, 0.0f, q[2].position.z));  // A
    EXPECT_EQ(q[1].position.x, -8.0f);                                  // B
    EXPECT_EQ(q[0].position.z, 0.0f);                                   // A' at the start
    EXPECT_EQ(q[5].position, math::Vec3(-8.0f, 0.0f, 0.0f));            // B'
    EXPECT_NEAR(q[2].position.z, 100.0f / 32.0f, 0.02f);
    // One v, 1 - 1/17 or about 0.941, serves all corners of the first quad, while u runs from 0 at
    // x = 8 to 1 at x = -8.
    const float v = 1.0f - 1.0f / 17.0f;
    EXPECT_EQ(q[2].uv, math::Vec2(0.0f, v));
    EXPECT_EQ(q[0].uv, math::Vec2(0.0f, v));
    EXPECT_EQ(q[1].uv, math::Vec2(1.0f, v));
    EXPECT_EQ(q[5].uv, math::Vec2(1.0f, v));
    for (const Model::Data& d : model.m_Data) {
        EXPECT_EQ(d.color, math::Vec4(1.0f));
        EXPECT_NEAR(d.normal.y, 1.0f, 1e-4f);
        EXPECT_LE(std::fabs(d.normal.x), 0.0041f);
        EXPECT_LE(std::fabs(d.normal.z), 0.0041f);
    }
    // Consecutive runs share their boundary frame.
    const Model::Data& lastOfFirst = model.m_Data[model.m_Data.size() - 6 + 2];  // the last A
    const Model::Data& firstPrevious = second.model->m_Data[0];                   // the next run's first A'
    EXPECT_EQ(lastOfFirst.position, firstPrevious.position);
    EXPECT_NEAR(lastOfFirst.position.z, 50.0f, 0.02f);
    // Bounds: the strip's middle.
    EXPECT_NEAR(first.bounds.centre.z, 25.0f, 1.0f);
    // The strip is 50 long and 16 wide, so its corners lie about 26.2 from the middle, farther
    // than half its length.
    EXPECT_GT(first.bounds.radius, 25.0f);
}

TEST_F(TrackSurfaceTest, JitterComesFromTheGamesGenerator) {
    // The same seed before each build repeats the same draws, so the normals can be compared
    // exactly.
    platform::Srand(7);
    Pieces();
    const math::Vec3 n1 = m_Track.m_SurfacePieces[0]->model->m_Data[0].normal;
    platform::Srand(7);
    Pieces();
    EXPECT_EQ(m_Track.m_SurfacePieces[0]->model->m_Data[0].normal, n1);
    EXPECT_EQ(m_Track.m_SurfacePieces.size(), 2u) << "a rebuild replaces the pieces";
}

TEST_F(TrackSurfaceTest, SongShorterThanASegment) {
    m_Song.EndAtBeat(*m_Game, 2.0);
    EXPECT_EQ(Pieces(), (PieceList{{1, 32}}));
    // With the end at sample 0 there is a single frame, and a quad needs two.
    m_Game->m_SongEndSample = 0;
    EXPECT_TRUE(Pieces().empty()) << "one frame spans nothing";
}
