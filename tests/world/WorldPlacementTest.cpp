/*
 * Checks where copies of world objects land along a track, how models are bent to follow it, which
 * spheres are culled, and how scenery is scattered beside it. PlacementTest supplies a game world,
 * a song entry and a Song; tests build types with Type, put objects on the track with OnTrack, run
 * a rebuild or a bend, and compare the records left on the object with frames looked up from the
 * track. The placement generation in the world editor is shared state: moving it on makes earlier
 * copies stale. AutopopulationTest builds on the same fixture and drives the seeded scattering
 * walk through an environment of its own. Tables of cases share one world, so their loops reset
 * what an earlier case may have changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "render/RaceFrame.h"
#include "song/Song.h"
#include "song/Track.h"
#include "song/TrackSplineTables.h"
#include "support/LogCapture.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldTestSupport.h"

using testsupport::LogCapture;

namespace {

// A world on the default straight track with a 120 BPM song.
class PlacementTest : public ::testing::Test {
protected:
    // The tempo map is derived from the BPM changes, so it is rebuilt after they are replaced. At
    // 120 BPM a beat lasts 0.5 seconds, which is 50 track units; the beat and distance figures in
    // the tests rest on this.
    PlacementTest() {
        m_Entry.m_BPMChanges.Clear();
        m_Entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        m_Song.RebuildTempoMap();
    }

    Game& game() { return *m_World.m_Game; }
    WorldEditor& world() { return *game().m_WorldEditor; }
    Track& track() { return *game().m_Track; }

    // A type whose models are boxes spanning x -8..8, y 0..9.5 and z 0..10.
    static WorldObjectType* Type(const std::string& name, int models, bool stretch) {
        // Replaces the vertices of each model with four corners at y 0, so the z range of 0 to 10
        // is known exactly. The pair added to m_ModelHeights holds the same 10 and 0 that the
        // tests pass to BendModelOntoTrack as the far and near z.
        WorldObjectType* type = WorldFixture::AddType(name, "", models);
        type->StretchOverTrack = stretch;
        type->m_BoundingSphere.radius = 5.0f;
        for (Model* model : type->m_Models) {
            model->m_Data.clear();
            for (float z : {0.0f, 10.0f})
                for (float x : {-8.0f, 8.0f}) {
                    Model::Data vertex;
                    vertex.position = math::Vec3(x, 0.0f, z);
                    vertex.normal = math::Vec3(0.0f, 1.0f, 0.0f);
                    model->m_Data.push_back(vertex);
                }
            type->m_ModelHeights.push_back({10.0f, 0.0f});
        }
        return type;
    }
    std::shared_ptr<WorldObject> OnTrack(WorldObjectType* type, int repeat, float interval = 1.0f) {
        // Passing true also enters the object in the game's m_WorldObjects, which the automatic
        // track model tests count; a caller may therefore drop the returned pointer. The interval
        // is in beats.
        auto object = CreateWorldObject(type, Transform{}, true);
        object->onTrack = true;
        object->repeat = repeat;
        object->repeatBeatInterval = interval;
        return object;
    }
    // The track frame of a beat, as the bends look it up.
    void FrameOfBeat(float beat, math::Vec3& point, math::Quat& rotation) {
        // Goes from beat to audio seconds, then to track seconds, then to the track parameter.
        // Leaving out a step would compare bent vertices with a frame from another time base.
        track().FrameAt(
            track().SecondsToParam(static_cast<float>(m_Song.AudioToTrackSeconds(m_Song.PositionToSeconds(beat)))),
            point, rotation);
    }

    // Members are built in this order and destroyed in reverse: the world exists before the song
    // data, and the entry is built before m_Song, which holds a pointer to it.
    WorldFixture m_World;
    SongData m_Entry;
    Song m_Song{&m_Entry};
};

TEST_F(PlacementTest, TrackCopies) {
    struct Case {
        const char* what;
        std::function<void(WorldObject&, Track&)> setUp;
        // Copies are models times repeats, 3 * 4 = 12, and doubled to 24 when both the mirrored
        // and the flipped variant are wanted.
        size_t copies;
        // Copy index, its material, offset from the track frame, scale in x.
        size_t index;
        // Copies are stored model by model, so with four repeats index 5 is model 5 / 4 = 1, at
        // its second repeat.
        int material;
        // Measured in world axes from the frame at the copy's own track position. The default
        // walls stand at 8 units, so a left wall at -10 gives 10 - 8 = 2 and a right wall at 11
        // gives 11 - 8 = 3 the other way.
        math::Vec3 offset;
        float scaleX;
    };
    const std::vector<Case> cases = {
        {"repeat 0 places nothing", [](WorldObject& o, Track&) { o.repeat = 0; }, 0, 0, 0, {}, 1.0f},
        {"three models, four repeats, model by model", [](WorldObject&, Track&) {}, 12, 5, 1, {0, 0, 0}, 1.0f},
        {"mirrored and flipped use every model", [](WorldObject& o, Track&) { o.mirrored = o.flipped = true; }, 24, 0,
         0, {0, 0, 0}, 1.0f},
        {"a left wall at -10 moves a plain copy 2 towards it",
         [](WorldObject&, Track& t) { t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -10.0f, 0); }, 12, 0, 0,
         {2, 0, 0}, 1.0f},
        {"a mirrored copy follows the right wall",
         [](WorldObject& o, Track& t) {
             // Both walls are moved by different amounts, 2 and 3, so the expected -3 shows that
             // the flipped copy took the right wall and not the left.
             o.flipped = true;
             t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -10.0f, 0);
             t.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 11.0f, 0);
         },
         12, 0, 0, {-3, 0, 0}, 1.0f},
        {"centred on walls at +-12 is scaled by 1.5",
         [](WorldObject& o, Track& t) {
             // A centred type is widened in place of being shifted: 12 / 8 = 1.5 in x, with an
             // offset of 0.
             o.m_Type->CenteredOnTrack = true;
             t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -12.0f, 0);
             t.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 12.0f, 0);
         },
         12, 0, 0, {0, 0, 0}, 1.5f},
    };
    int n = 0;
    for (const Case& c : cases) {
        Track fresh;
        // The cases share one track, so both walls go back to their defaults first; otherwise a
        // wall set by one case would shift the copies of the next.
        track().m_LeftWallPosition = fresh.m_LeftWallPosition;
        track().m_RightWallPosition = fresh.m_RightWallPosition;
        // A new type per case keeps a change such as CenteredOnTrack from reaching another case.
        auto object = OnTrack(Type("pieces " + std::to_string(n++), 3, false), 4);
        c.setUp(*object, track());
        object->RebuildTrackPlacements(&m_Song);
        ASSERT_EQ(object->m_Placements.size(), c.copies) << c.what;
        // With no copies there is no record to look at, and indexing the empty vector below would
        // be undefined.
        if (c.copies == 0) continue;
        const TrackPlacement& copy = object->m_Placements[c.index];
        EXPECT_EQ(copy.materialIndex, c.material) << c.what;
        EXPECT_EQ(copy.entry, &object->m_Type->m_SetPieceModels[static_cast<size_t>(c.material)]) << c.what;
        Transform frame;
        // The frame is looked up from the position the copy itself records, so this checks the
        // sideways offset and leaves the spacing between repeats untested.
        track().TransformAtParam(track().SongPositionToParam(copy.trackPosition, m_Song), frame);
        EXPECT_NEAR(glm::length(copy.position - frame.position - c.offset), 0.0f, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(copy.scale.x, c.scaleX) << c.what;
    }
}

TEST_F(PlacementTest, RepeatOutsideItsRangeIsClampedWithALogLine) {
    LogCapture log;
    auto object = OnTrack(Type("many", 1, false), -5);
    object->RebuildTrackPlacements(&m_Song);
    // The clamped value is written back to the object, not just used for the rebuild.
    EXPECT_EQ(object->repeat, 0);
    EXPECT_TRUE(object->m_Placements.empty());
    EXPECT_NE(log.Text().find("repeat -5 clamped to 0"), std::string::npos);
}

TEST_F(PlacementTest, StretchedCopies) {
    // Four variants per model and repeat.
    auto both = OnTrack(Type("both", 1, true), 3);
    both->mirrored = both->mirroredVertically = true;
    both->RebuildTrackPlacements(&m_Song);
    // One model, three repeats and four variants give 1 * 3 * 4 = 12 records. The variants of a
    // repeat lie next to each other, and index 3, the last of the first repeat, has both mirrors.
    ASSERT_EQ(both->m_StretchedPlacements.size(), 12u);
    EXPECT_TRUE(both->m_StretchedPlacements[3].horizontalMirror && both->m_StretchedPlacements[3].verticalMirror);
    for (const StretchedPlacement& record : both->m_StretchedPlacements) EXPECT_TRUE(record.model);

    // A first-repeat model replaces the others there.
    WorldObjectType* begins = Type("begins", 2, true);
    // The flag on the model and the summary flag on the type are set together, since the test
    // edits the type by hand after it was built.
    begins->m_SetPieceModels[0].RepeatBegin = true;
    begins->m_AnyRepeatBegin = true;
    auto object = OnTrack(begins, 3);
    object->RebuildTrackPlacements(&m_Song);
    ASSERT_EQ(object->m_StretchedPlacements.size(), 6u);
    // Stretched records run repeat by repeat, unlike the plain placements: index = repeat * 2 +
    // model. Repeat 0 bends the first-repeat model alone, repeats 1 and 2 the other one. A
    // combination that is not used keeps its record with a null model, so indices stay fixed.
    const std::vector<bool> bent = {true, false, false, true, false, true};
    for (size_t i = 0; i < bent.size(); ++i) EXPECT_EQ(object->m_StretchedPlacements[i].model != nullptr, bent[i]) << i;

    // A refresh near one point bends again only the stale copies there.
    auto road = OnTrack(Type("road", 1, true), 100);
    road->RebuildTrackPlacements(&m_Song);
    // Raw addresses serve as identity marks here and are compared, not dereferenced: the rebuild
    // may have released the models behind them.
    std::vector<Model*> before;
    for (const auto& record : road->m_StretchedPlacements) before.push_back(record.model.get());
    // Moving the generation on makes all 100 copies stale, so whatever keeps its old model below
    // was spared by the range and not by being up to date.
    world().m_PlacementGeneration.fetch_add(1);
    const float p = track().SongPositionToParam(50.0, m_Song);
    // The track parameter is a fraction of the track length, so a distance is divided by m_Length
    // to get a range in parameters.
    const float lo = p - 300.0f / track().Tables().m_Length;
    const float hi = p + 300.0f / track().Tables().m_Length;
    // The upper bound comes before the lower one in this call.
    road->RebuildTrackPlacements(&m_Song, &hi, &lo);
    for (size_t j = 0; j < before.size(); ++j) {
        // 300 track units are 3 seconds, 6 beats.
        const bool near = std::fabs(static_cast<float>(j) - 50.0f) <= 6.0f;
        // Beat 7 on either side is left unchecked, because a copy covers a stretch of track and
        // the exact edge of the refreshed range is not fixed here. Beats 44 to 56 must be new; up
        // to 42 and from 58 on must be the old models.
        const bool far = std::fabs(static_cast<float>(j) - 50.0f) >= 8.0f;
        if (near) EXPECT_NE(road->m_StretchedPlacements[j].model.get(), before[j]) << j;
        if (far) EXPECT_EQ(road->m_StretchedPlacements[j].model.get(), before[j]) << j;
    }
}

// Many stale copies are bent side by side; each must come out as bending it
// alone on this thread does, with the tables this thread has pinned (here
// tables twice as long as the published ones, as a rebuild in progress has).
TEST_F(PlacementTest, CopiesBentSideBySideMatchCopiesBentOneByOne) {
    WorldObjectType* type = Type("long road", 1, true);
    Model* source = type->m_Models[0];
    source->m_Data.clear();
    for (int i = 0; i < 200; ++i) {
        Model::Data vertex;
        // Five columns across, x -8, -4, 0, 4 and 8, with z rising from 0 to 9.95, so the vertices
        // stay within the length of 10 given to the bend below.
        vertex.position = math::Vec3(static_cast<float>(i % 5) * 4.0f - 8.0f, 1.0f, static_cast<float>(i) / 20.0f);
        vertex.normal = math::Vec3(0.0f, 1.0f, 0.0f);
        source->m_Data.push_back(vertex);
    }
    auto longer = std::make_shared<TrackSplineTables>(track().Tables());
    longer->m_Length *= 2.0f;
    // The pin holds for this scope and must cover both the rebuild and the single bends. Work
    // handed to another thread that read the published tables instead would come out at half the
    // track length and fail the comparison.
    Track::TablesPin pin(&track(), longer);
    auto object = OnTrack(type, 24);
    object->RebuildTrackPlacements(&m_Song);
    ASSERT_EQ(object->m_StretchedPlacements.size(), 24u);
    for (size_t j = 0; j < 24; ++j) {
        StretchedPlacement alone;
        // With an interval of one beat, repeat j starts j beats after the object, so the loop
        // index doubles as the beat offset.
        object->BendModelOntoTrack(alone, source, &m_Song, static_cast<float>(j), 10.0f, 0.0f, false, false, 0);
        const Model* bent = object->m_StretchedPlacements[j].model.get();
        ASSERT_TRUE(bent && alone.model) << j;
        ASSERT_EQ(bent->m_Data.size(), alone.model->m_Data.size()) << j;
        // Positions are compared exactly, with no tolerance: the same arithmetic on the same
        // tables has to give the same floats, whichever thread runs it.
        for (size_t v = 0; v < bent->m_Data.size(); ++v)
            ASSERT_EQ(bent->m_Data[v].position, alone.model->m_Data[v].position) << "repeat " << j << " vertex " << v;
    }
}

TEST_F(PlacementTest, AutomaticTrackModel) {
    WorldObjectType* combo = Type("Modular Track Combo 1 (testing)", 4, true);
    (void)combo;
    m_Entry.m_TrackModelAutogen = true;
    // A song ending at beat 12.5 should get 12 repeats of one beat each, which is checked on the
    // new road below.
    game().m_SongEndSample = m_Song.PositionToSamples(12.5);
    auto free = CreateWorldObject(Type("free", 1, false), Transform{}, true);
    // Holding these shared pointers keeps the objects alive after the game drops them, so the
    // later comparisons cannot be fooled by a reused address.
    auto stale = OnTrack(Type("old road", 1, false), 2);
    ASSERT_EQ(game().m_WorldObjects.size(), 2u);

    m_Entry.m_GameVersion = 1;
    game().PlaceCourseComboSetPiece(&m_Song, 0.0f, false);
    EXPECT_EQ(game().m_WorldObjects[1], stale) << "version 1 songs keep their world";

    m_Entry.m_GameVersion = 2;
    // m_ComboPieceIndex remembers the generation for which the track model was last placed; making
    // it equal to the current one stands for work already done.
    m_Entry.m_ComboPieceIndex = world().m_PlacementGeneration.load();
    game().PlaceCourseComboSetPiece(&m_Song, 0.0f, false);
    EXPECT_EQ(game().m_WorldObjects[1], stale) << "placed once per generation";

    world().m_PlacementGeneration.fetch_add(1);
    // The generation is now out of step, so the parameter alone is what stops the placement.
    game().PlaceCourseComboSetPiece(&m_Song, 0.3f, true);
    EXPECT_EQ(game().m_WorldObjects[1], stale) << "a refresh with a parameter places no model";

    // The first call that meets the conditions: version 2, a new generation and no parameter
    // refresh. It drops the old on-track object, keeps the free one in front and appends the road.
    game().PlaceCourseComboSetPiece(&m_Song, 0.0f, false);
    ASSERT_EQ(game().m_WorldObjects.size(), 2u);
    EXPECT_EQ(game().m_WorldObjects[0], free);
    const WorldObject& road = *game().m_WorldObjects[1];
    EXPECT_EQ(road.m_Type->Name, "Modular Track Combo 1 (testing)");
    EXPECT_TRUE(road.onTrack);
    EXPECT_EQ(road.repeat, 12);
    EXPECT_EQ(road.repeatBeatInterval, 1.0f);
    EXPECT_TRUE(road.m_Materials[0]->Enabled && road.m_Materials[1]->Enabled);
    EXPECT_FALSE(road.m_Materials[2]->Enabled || road.m_Materials[3]->Enabled);
    EXPECT_EQ(m_Entry.m_ComboPieceIndex, world().m_PlacementGeneration.load());
    auto placed = game().m_WorldObjects[1];
    // The call before stored the current generation, so a repeat must leave the very same object
    // in place and not build an equal one.
    game().PlaceCourseComboSetPiece(&m_Song, 0.0f, false);
    EXPECT_EQ(game().m_WorldObjects[1], placed);
}

TEST_F(PlacementTest, NoComboSetPieceRemovesTheOnTrackObjectsAndPlacesNothing) {
    m_Entry.m_TrackModelAutogen = true;
    m_Entry.m_GameVersion = 2;
    // Moves the generation on so the call is not skipped as already done. No type with the combo
    // name is registered in this test, yet the old road must still go.
    world().m_PlacementGeneration.fetch_add(1);
    OnTrack(Type("old road", 1, false), 2);
    game().PlaceCourseComboSetPiece(&m_Song, 0.0f, false);
    EXPECT_TRUE(game().m_WorldObjects.empty());
}

TEST_F(PlacementTest, Bending) {
    struct Case {
        const char* what;
        std::function<void(WorldObject&, Track&)> setUp;
        bool horizontal, vertical;
        int repeatIndex;
        // Source vertex and where it lands across (x), up (y) and at which beat.
        math::Vec3 source;
        // The object starts at beat 8 with repeats of 2 beats, so halfway along the model, z 5 of
        // 10, is beat 8 + 1 = 9 in repeat 0.
        float x, y, beat;
    };
    // Vertices at z 0.02 and 9.98 must land on the very ends of a repeat. Plain scaling by z / 10
    // would put the first at beat 8.004, 0.2 track units off and far beyond the tolerance of 1e-3.
    // The end of repeat 0 and the start of repeat 1 therefore meet at beat 10. The vertical mirror
    // reflects within the height of 9.5: 9.5 - 2 = 7.5.
    const std::vector<Case> cases = {
        {"start of repeat 0", nullptr, false, false, 0, {0, 0, 0.02f}, 0, 0, 8},
        {"end of repeat 0", nullptr, false, false, 0, {0, 0, 9.98f}, 0, 0, 10},
        {"start of repeat 1", nullptr, false, false, 1, {0, 0, 0.02f}, 0, 0, 10},
        {"end of repeat 1", nullptr, false, false, 1, {0, 0, 9.98f}, 0, 0, 12},
        {"centred x passes through", nullptr, false, false, 0, {3, 1, 5}, 3, 1, 9},
        {"not centred: shifted by -7.998", [](WorldObject& o, Track&) { o.centered = false; }, false, false, 0,
         {3, 1, 5}, 3 - 7.998f, 1, 9},
        {"vertical mirror", nullptr, false, true, 0, {0, 2, 5}, 0, 7.5f, 9},
        {"horizontal mirror", nullptr, true, false, 0, {3, 0, 5}, -3, 0, 9},
        {"walls at +-12: 4 to 6", [](WorldObject&, Track& t) {
             // Inside the default half width of 8, x is scaled by wall over 8: 4 * 12 / 8 = 6.
             t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -12.0f, 0);
             t.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 12.0f, 0);
         }, false, false, 0, {4, 0, 5}, 6, 0, 9},
        {"walls at +-12: 8 to 12", [](WorldObject&, Track& t) {
             // The edge itself, where scaling inside and shifting outside agree: 8 * 1.5 = 12 and
             // 8 + 4 = 12.
             t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -12.0f, 0);
             t.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 12.0f, 0);
         }, false, false, 0, {8, 0, 5}, 12, 0, 9},
        {"walls at +-12: 20 to 24", [](WorldObject&, Track& t) {
             // Beyond the half width a vertex is shifted with the wall and not scaled: 20 + (12 -
             // 8) = 24, where scaling would give 30.
             t.m_LeftWallPosition.m_Timeline.SetValue(Position(0.0f), -12.0f, 0);
             t.m_RightWallPosition.m_Timeline.SetValue(Position(0.0f), 12.0f, 0);
         }, false, false, 0, {20, 0, 5}, 24, 0, 9},
        {"a cylinder of 0.01 stays flat", [](WorldObject&, Track& t) {
             t.m_Cylinder.m_Timeline.SetValue(Position(0.0f), 0.01f, 0);
         }, false, false, 0, {0, 1, 5}, 0, 1, 9},
    };
    int n = 0;
    for (const Case& c : cases) {
        Track fresh;
        track().m_LeftWallPosition = fresh.m_LeftWallPosition;
        track().m_RightWallPosition = fresh.m_RightWallPosition;
        // Walls and cylinder are the track values that the cases change, so these three are put
        // back each time.
        track().m_Cylinder = fresh.m_Cylinder;
        WorldObjectType* type = Type("bend " + std::to_string(n++), 1, true);
        Model* source = type->m_Models[0];
        // One vertex is enough, as the bend handles position by position and the length along z is
        // passed in, not measured from the data.
        source->m_Data.resize(1);
        source->m_Data[0].position = c.source;
        auto object = OnTrack(type, 2, 2.0f);
        object->trackPosition = 8.0f;
        // Cases without a change carry nullptr, and calling an empty std::function would throw.
        if (c.setUp) c.setUp(*object, track());
        StretchedPlacement record;
        object->BendModelOntoTrack(record, source, &m_Song, 2.0f * static_cast<float>(c.repeatIndex), 10.0f, 0.0f,
                                   c.horizontal, c.vertical, 0);
        ASSERT_TRUE(record.model) << c.what;
        math::Vec3 point;
        math::Quat rotation;
        FrameOfBeat(c.beat, point, rotation);
        // The frame's rotation turns the across and up values into world axes. Distance along the
        // track is already in the frame point, hence the 0 in z.
        const math::Vec3 expected = point + math::Rotate(rotation, math::Vec3(c.x, c.y, 0.0f));
        EXPECT_NEAR(glm::length(record.model->m_Data[0].position - expected), 0.0f, 1e-3f) << c.what;
        // The record is stamped with the generation it was bent for, which is what later lets a
        // rebuild tell stale copies from current ones.
        EXPECT_EQ(record.generation, world().m_PlacementGeneration.load()) << c.what;
    }
}

TEST_F(PlacementTest, BendingAgainReplacesTheCopyAndFlatModelsAreNotBent) {
    WorldObjectType* type = Type("deck", 1, true);
    auto object = OnTrack(type, 1);
    StretchedPlacement record;
    object->BendModelOntoTrack(record, type->m_Models[0], &m_Song, 0.0f, 10.0f, 0.0f, false, false, 0);
    Model* first = record.model.get();
    object->BendModelOntoTrack(record, type->m_Models[0], &m_Song, 0.0f, 10.0f, 0.0f, false, false, 0);
    EXPECT_NE(record.model.get(), first);
    // The bent copy refers back to its source model for textures, so the source has to outlive it.
    EXPECT_EQ(record.model->m_TextureParent, type->m_Models[0]);

    LogCapture log;
    // With a near z of 0, a far z of 0.04 is used up by the two 0.02 margins at the ends, and 0
    // and -3 leave no length either. The record still holds a bent model before the first pass, so
    // a refused bend must also clear the old one.
    for (float maxZ : {0.04f, 0.0f, -3.0f}) {
        object->BendModelOntoTrack(record, type->m_Models[0], &m_Song, 0.0f, maxZ, 0.0f, false, false, 0);
        EXPECT_FALSE(record.model) << maxZ;
    }
    EXPECT_NE(log.Text().find("no length along z"), std::string::npos);
}

TEST_F(PlacementTest, Culling) {
    PlayerView view;
    view.eye = math::Vec3(0.0f, 10.0f, 0.0f);
    view.planes[1] = math::Vec3(1.0f, 0.0f, 0.0f);   // keeps x >= 0
    // Zero normals keep everything.
    world().m_ShowWater = true;
    world().m_CurrentWaterLevel = 0.0f;
    struct Case {
        const char* what;
        math::Vec3 centre;
        float radius;
        bool reflection;
        bool withView;
        bool visible;
        // Fading follows the squared distance, min(1, 2 * (1 - d² / fade²)): at 90 of 100 that is
        // 2 * (1 - 0.81) = 0.38, while at 60 it is 1.28, held at 1. A reflection is dimmed to 0.3,
        // or to 0.1 for the sphere of radius 2000.
        float alpha;
    };
    const float fadeSq = 100.0f * 100.0f;
    const std::vector<Case> cases = {
        {"no camera: never culled", {-500, -500, 0}, 1, false, false, true, 1.0f},
        {"outside a side plane", {-5, 10, 10}, 1, false, true, false, 1.0f},
        {"beyond the draw distance", {0, 10, 1001}, 1, false, true, false, 1.0f},
        {"under the water, normal pass", {0, -5, 10}, 1, false, true, false, 1.0f},
        {"under the water, reflection pass", {0, -5, 10}, 1, true, true, false, 0.3f},
        {"straddling, normal pass", {0, 0.5f, 10}, 1, false, true, true, 1.0f},
        {"straddling, reflection pass", {0, 0.5f, 10}, 1, true, true, true, 0.3f},
        {"reflection of radius 2000", {0, 10, 10}, 2000, true, true, true, 0.1f},
        {"at 0.6 of the fade distance", {0, 10, 60}, 1, false, true, true, 1.0f},
        {"at 0.9 of the fade distance", {0, 10, 90}, 1, false, true, true, 0.38f},
    };
    for (const Case& c : cases) {
        // The call writes its result through this variable, so it starts at full opacity for each
        // case.
        float alpha = 1.0f;
        Model::Sphere sphere{c.centre, c.radius};
        const bool visible = IsSphereVisible(sphere, c.withView ? &view : nullptr, 1000.0f * 1000.0f,
                                             c.withView ? fadeSq : 0.0f, alpha, c.reflection);
        EXPECT_EQ(visible, c.visible) << c.what;
        // Alpha has no meaning for a culled sphere, so the value in those rows is not checked.
        if (visible) EXPECT_NEAR(alpha, c.alpha, 1e-4f) << c.what;
        // The caller's sphere must come back unchanged, also from the reflection pass.
        EXPECT_EQ(sphere.centre, c.centre) << c.what;
    }
    world().m_ShowWater = false;
    float alpha = 1.0f;
    EXPECT_TRUE(IsSphereVisible({{0, -5, 10}, 1}, &view, 1e6f, 0.0f, alpha, false)) << "no water, nothing hidden";
}

TEST_F(PlacementTest, DrawOrderByPriority) {
    WorldObjectType* opaque = Type("opaque", 1, false);
    WorldObjectType* glass = Type("glass", 1, false);
    glass->WriteToDepthBuffer = false;
    // The four combinations of depth writing and onTrack, created out of drawing order.
    std::vector<std::shared_ptr<WorldObject>> objects = {
        CreateWorldObject(glass, Transform{}, false), CreateWorldObject(opaque, Transform{}, false),
        CreateWorldObject(opaque, Transform{}, false), CreateWorldObject(glass, Transform{}, false)};
    objects[2]->onTrack = true;
    objects[3]->onTrack = true;
    SortWorldObjectsForDrawing(objects);
    std::vector<int> priorities;
    // Sorting also fills in m_DrawPriority. Two objects tie at 100, so the priorities are compared
    // and not which of the two comes first.
    for (const auto& object : objects) priorities.push_back(object->m_DrawPriority);
    EXPECT_EQ(priorities, (std::vector<int>{0, 10, 100, 100}));
}

class AutopopulationTest : public PlacementTest {
protected:
    AutopopulationTest() {
        // The base fixture has already set the tempo and the world by now, so the type can be
        // registered here. Water starts switched off so that it rejects no candidate unless a test
        // asks for it.
        m_Cloud = Type("cloud", 1, false);
        m_Cloud->m_BoundingSphere.radius = 30.0f;
        world().m_ShowWater = false;
        world().m_DoAutopopulation = true;
    }
    // An environment of one entry; the song ends at a track distance.
    void Use(std::vector<AutopopulationEntry> entries, float endDistance) {
        auto environment = std::make_shared<WorldEditor::Environment>();
        environment->Name = "fixture";
        environment->Autopopulation = std::move(entries);
        world().m_Environment.store(environment);
        // The walk runs 50 units past the end of the song, so those are taken off first. At 44100
        // samples and 100 track units a second, one unit is 441 samples: 129 gives 79 * 441 =
        // 34839.
        game().m_SongEndSample = static_cast<int64_t>(std::lround((endDistance - 50.0f) * 441.0f));
    }
    AutopopulationEntry Entry(float minSpacing, float maxSpacing, float minDistance, float maxDistance) {
        AutopopulationEntry entry;
        entry.SetPiece = m_Cloud;
        entry.MinSpacing = minSpacing;
        entry.MaxSpacing = maxSpacing;
        entry.MinDistance = minDistance;
        entry.MaxDistance = maxDistance;
        return entry;
    }
    std::vector<math::Vec3> Positions() {
        std::vector<math::Vec3> out;
        for (const auto& object : game().m_AutopopulatedObjects) out.push_back(object->m_Transform.position);
        return out;
    }
    math::Vec3 TrackPoint(float distance) {
        math::Vec3 point;
        math::Quat rotation;
        // Distances below 0 are passed too, as the walk starts 50 units before the track's origin.
        track().FrameAt(track().DistanceToParam(distance), point, rotation);
        return point;
    }
    WorldObjectType* m_Cloud = nullptr;
};

TEST_F(AutopopulationTest, TheSeededWalk) {
    platform::Srand(55);
    const std::vector<int> first = {platform::Rand(), platform::Rand(), platform::Rand(), platform::Rand(),
                                    platform::Rand()};
    // The figures below are worked out from these draws, so a different generator should stop the
    // test here and not as a puzzling position later.
    ASSERT_EQ(first, (std::vector<int>{218, 9057, 20727, 15199, 19100}));

    Use({Entry(150, 200, 40, 60)}, 129.0f);
    // The five draws above do not disturb the result, because the walk seeds the generator itself.
    // The first draw gives the distance, 40 + 20 * 218 / 32767 = 40.13; the fifth gives the
    // spacing, 150 + 50 * 19100 / 32767 = 179.15. The next step is thus at -50 + 179.15 = 129.15,
    // past the end at 129.
    world().AutopopulateWorld(&m_Song);
    ASSERT_EQ(Positions().size(), 1u);
    const math::Vec3 offset = Positions()[0] - TrackPoint(-50.0f);
    EXPECT_NEAR(glm::length(offset), 40.13f, 0.01f);
    EXPECT_NEAR(offset.x / glm::length(offset), -0.263f, 0.001f);
    EXPECT_NEAR(offset.y / glm::length(offset), 0.965f, 0.001f);
    const auto& object = *game().m_AutopopulatedObjects[0];
    EXPECT_TRUE(object.m_Autopopulated);
    // The position is also stored at the start of the object's timeline, so both must agree.
    EXPECT_EQ(object.m_PositionTimeline.m_Timeline.ValueAt(Position(0.0f)), Positions()[0]);

    Use({Entry(150, 200, 40, 60)}, 129.3f);
    world().AutopopulateWorld(&m_Song);
    EXPECT_EQ(Positions().size(), 2u) << "the second step lands at 129.15";

    // Equal spacings step exactly, equal distances place exactly.
    Use({Entry(100, 100, 40, 40)}, 450.0f);
    world().AutopopulateWorld(&m_Song);
    // Steps at -50, 50, 150, 250 and 350; the one at 450 falls on the end and places nothing.
    ASSERT_EQ(Positions().size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(glm::length(Positions()[i] - TrackPoint(-50.0f + 100.0f * static_cast<float>(i))), 40.0f, 1e-3f)
            << i;

    // A song ending at 0 still walks from -50 to 50.
    Use({Entry(30, 30, 40, 40)}, 50.0f);
    game().m_SongEndSample = 0;
    world().AutopopulateWorld(&m_Song);
    // The steps are -50, -20, 10 and 40; the next, 70, lies past 50.
    EXPECT_EQ(Positions().size(), 4u);
}

TEST_F(AutopopulationTest, EmptyListsAndSkippedEntries) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        size_t objects;
        // Null means that no log line is looked for, not that the log must be empty.
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"no environment", [this] { world().m_Environment.store(nullptr); }, 0, nullptr},
        {"switched off", [this] { world().m_DoAutopopulation = false; }, 0, nullptr},
        {"Simdeck", [this] { world().m_Environment.store(WorldEditor::GetSimdeckEnvironment()); }, 0, nullptr},
        {"an entry without a set piece",
         [this] {
             // A usable entry follows the bad one, so the 3 objects, at -50, 50 and 150, show that
             // the walk carries on after skipping.
             AutopopulationEntry missing = Entry(150, 200, 40, 60);
             missing.SetPiece = nullptr;
             Use({missing, Entry(100, 100, 40, 40)}, 250.0f);
         },
         3, "without a set piece is skipped"},
        {"a spacing below 1", [this] { Use({Entry(0, 0.5f, 40, 40), Entry(100, 100, 40, 40)}, 250.0f); }, 3,
         "spacing below 1 track unit"},
        {"water under every candidate",
         [this] {
             Use({Entry(100, 100, 40, 40)}, 250.0f);
             world().m_ShowWater = true;
             // A level of 1000 lies above any candidate placed 40 units from the track, so each is
             // turned down.
             world().m_WaterLevel.m_Timeline.SetValue(Position(0.0f), 1000.0f, 0);
         },
         0, nullptr},
        {"water switched off keeps them",
         [this] {
             Use({Entry(100, 100, 40, 40)}, 250.0f);
             world().m_WaterLevel.m_Timeline.SetValue(Position(0.0f), 1000.0f, 0);
         },
         3, nullptr},
    };
    for (const Case& c : cases) {
        world().m_ShowWater = false;
        world().m_DoAutopopulation = true;
        // Clears the level left by an earlier case, which would otherwise drown the candidates
        // once water is shown.
        world().m_WaterLevel.m_Timeline.m_Nodes.clear();
        Use({Entry(100, 100, 40, 40)}, 250.0f);
        // Fills the world with three objects first, so a case that expects 0 shows that the old
        // ones are removed and not merely that none are added.
        world().AutopopulateWorld(&m_Song);
        // Opened after the first run, so the capture holds what the case itself logs.
        LogCapture log;
        c.setUp();
        world().AutopopulateWorld(&m_Song);
        EXPECT_EQ(game().m_AutopopulatedObjects.size(), c.objects) << c.what;
        if (c.logLine) EXPECT_NE(log.Text().find(c.logLine), std::string::npos) << c.what;
    }
}

TEST_F(AutopopulationTest, TheNewWorldsWaterAndBrightnessAtItsStartDecide) {
    Use({Entry(100, 100, 40, 40)}, 250.0f);
    world().m_ShowWater = true;
    world().m_WaterLevel.m_Timeline.SetValue(Position(0.0f), -1000.0f, 0);
    world().m_WorldBrightness.m_Timeline.SetValue(Position(0.0f), 0.7f, 0);
    // What the last frame of another world left behind.
    world().m_CurrentWaterLevel = 1000.0f;
    world().m_CurrentBrightness = 2.0f;
    world().AutopopulateWorld(&m_Song);
    const std::vector<math::Vec3> first = Positions();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_FLOAT_EQ(game().m_AutopopulatedObjects[0]->m_BrightnessFactor, 0.7f);
    world().m_CurrentWaterLevel = -5.0f;
    world().AutopopulateWorld(&m_Song);
    // The walk reseeds on each run, so the same entries give identical positions even though the
    // leftover water level has changed.
    EXPECT_EQ(Positions(), first);
}

}  // namespace
