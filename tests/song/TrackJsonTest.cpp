/*
 * Loads tracks from JSON blocks, checks the values they leave in the track, and saves them again.
 * Full, partial, mistyped and absent blocks all go through FromJson, on a fresh track or on one
 * that already holds another song's data, so both the defaults and the clearing of old values are
 * checked. ToJson then shows what a save keeps, drops or passes through untouched. The last test
 * takes one curved block through the spline, note placement, surface generation and a save and
 * reload. Where lane objects or autogeneration matter, a game is set up first, because the current
 * difficulty and the global track come from it.
 */
#include <gtest/gtest.h>

#include "core/ProtectedObjectAccess.h"
#include "song/SongTrackLink.h"
#include "song/TrackTestSupport.h"

using namespace tracktest;
using nlohmann::json;

namespace {

// A curved block with an anchor, several track types, lane objects and edits.
json CurvedBlock() {
    json points = json::array();
    const float xs[8] = {0, 0, 40, 80, 40, -20, -40, 0};
    for (int i = 0; i < 8; ++i) {
        // z grows by 120 a point, so the eight points span 7 * 120 = 840 along z. The sideways
        // sway in xs can only lengthen the path, which lets the end-to-end test ask for more than
        // 840.
        json p = {{"x", xs[i]}, {"y", i * 3.0}, {"z", i * 120.0}, {"upx", 0.0}, {"upy", 1.0}, {"upz", 0.1}};
        // One inner point carries an anchor. Its distance of 520 differs from its z of 4 * 120 =
        // 480, and the other points have no anchor keys at all, so a save can be checked for
        // leaving them out.
        if (i == 4) {
            p["IsAnchor"] = true;
            p["AnchorDistance"] = 520.0;
        }
        points.push_back(p);
    }
    json types = json::array();
    // Type t sits at position 4 * (t - 1): type 1 at 0, type 7 at 24.
    for (int t = 1; t <= 7; ++t) types.push_back({{"position", 4.0 * (t - 1)}, {"type", t}});
    // Values such as the left wall at -10 and the start offset of 25 differ from the defaults of
    // -8 and 0, so a value that is lost on a save or left behind by the next load shows up.
    return {
        {"SplineVersion", 1},
        {"splinePoints", points},
        {"trackTypes", types},
        {"cylinder", json::array({{{"p", 8.0}, {"v", 0.5}, {"i", 1}}})},
        {"cameraPitch", json::array({{{"p", 0.0}, {"v", 0.8}, {"i", 2}}})},
        {"leftWallPosition", json::array({{{"p", 0.0}, {"v", -10.0}, {"i", 1}}})},
        {"trackMiddleLine_2", json::array({{{"p", 4.0}, {"v", 1.333}, {"i", 1}}})},
        {"cameraBarrelRoll_1", json::array({{{"p", 2.0}, {"v", 0.5}, {"i", 1}}})},
        {"trackLinesPosition", json::array({{{"position", 0.0}, {"type", 1}}, {{"position", 12.0}, {"type", 0}}})},
        {"TrackLoop", false},
        {"trackObjects",
         {{"0", json::array({{{"position", 2.0}, {"type", 6}, {"xpos", 1.5}}})},
          {"global", json::array({{{"position", 6.0}, {"type", 3}, {"xpos", 0}}, {{"position", 10.0}, {"type", 5}, {"xpos", -2.666}}})}}},
        {"SplineEdits", json::array({{{"Position", 16.0}, {"SnippetName", "hill"}, {"HorizontalMirror", true}, {"VerticalMirror", false}}})},
        {"TrackStartOffset", 25.0},
    };
}

size_t NodeCount(const EditableFloatTimeline& t) { return t.m_Timeline.m_Nodes.size(); }

}  // namespace

TEST(TrackJson, BlockDefaults) {
    struct Case {
        const char* what;
        json block;
        int version;
        bool customPitch;
    };
    // The version must be a number and loses its fraction: 1.7 loads as 1, while the string "1"
    // counts as absent and gives 0. The pitch counts as custom unless it is absent, mistyped or a
    // single node of value 1 at position 0; the same value 1 at position 4 is already custom.
    const Case cases[] = {
        {"no SplineVersion", json{{"splinePoints", json::array()}}, 0, false},
        {"mistyped SplineVersion", json{{"SplineVersion", "1"}}, 0, false},
        {"pitch of 1 at 0", json{{"SplineVersion", 1}, {"cameraPitch", json::array({{{"p", 0}, {"v", 1}, {"i", 2}}})}}, 1, false},
        {"pitch node later", json{{"SplineVersion", 1.7}, {"cameraPitch", json::array({{{"p", 4}, {"v", 1}}})}}, 1, true},
        {"pitch of another value", json{{"SplineVersion", 2}, {"cameraPitch", json::array({{{"p", 0}, {"v", 0.5}}})}}, 2, true},
        {"every member mistyped",
         json{{"splinePoints", 4}, {"trackTypes", "x"}, {"cameraPitch", "x"}, {"leftWallPosition", json::array()},
              {"trackLinesPosition", json::object()}, {"trackObjects", json::array()}, {"SplineEdits", 3},
              {"TrackStartOffset", "far"}, {"TrackLoop", 1}},
         0, false},
    };
    for (const Case& c : cases) {
        // A new track for each case, so no value can come from the case before.
        Track track;
        track.FromJson(c.block, nullptr);
        EXPECT_EQ(track.SplineVersion, c.version) << c.what;
        EXPECT_EQ(track.m_CustomPitch, c.customPitch) << c.what;
        // Even a block without a usable pitch leaves a node in the timeline.
        EXPECT_GE(NodeCount(track.m_CameraPitch), 1u) << c.what;
        // Walls and track lines always get a node; everything else stays empty.
        EXPECT_EQ(track.m_LeftWallPosition.m_Timeline.ValueAt(Position(0.0f)), -8.0f) << c.what;
        EXPECT_EQ(track.m_RightWallPosition.m_Timeline.ValueAt(Position(0.0f)), 8.0f) << c.what;
        ASSERT_EQ(track.m_TrackLines.m_Nodes.size(), 1u) << c.what;
        EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_Value, Track::TrackLines_Shown) << c.what;
        EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_Position.value, 0.0f) << c.what;
        EXPECT_TRUE(track.m_CameraXPositionFollowsTrackCenter.m_Timeline.ValueAt(Position(3.0f))) << c.what;
        EXPECT_TRUE(track.m_Cylinder.IsEmpty()) << c.what;
        EXPECT_TRUE(track.m_TrackTypes.m_Nodes.empty()) << c.what;
        EXPECT_TRUE(track.m_LaneObjects.m_Nodes.empty()) << c.what;
        EXPECT_TRUE(track.m_SplineEdits.m_Nodes.empty()) << c.what;
        EXPECT_FALSE(track.TrackLoop) << c.what;
        EXPECT_EQ(track.TrackStartOffset, 0.0f) << c.what;
        EXPECT_TRUE(track.m_ControlPoints.empty()) << c.what;
        // No points: the previous main spline stays and keeps its length.
        EXPECT_NEAR(track.Tables().m_Length, c.version == 1 ? 396.0f : 400.0f, 0.5f) << c.what;
    }
}

TEST(TrackJson, VersionZeroSavesZero) {
    Track track;
    json block = CurvedBlock();
    // Without the key the block loads as version 0. The save has to write that 0 back and not
    // raise it to 1, the version a fresh track has.
    block.erase("SplineVersion");
    track.FromJson(block, nullptr);
    EXPECT_EQ(track.SplineVersion, 0);
    EXPECT_GE(track.Tables().m_ResampledControlPoints.size(), 4u);
    json out;
    track.ToJson(out);
    EXPECT_EQ(out["SplineVersion"], 0);
}

TEST(TrackJson, BarrelRollKeys) {
    Track track;
    // The key without an index fills all five difficulties and wins over an indexed one:
    // difficulty 2 gets 0.25, not its own 0.75. A save then writes only the indexed keys.
    json block = {{"cameraBarrelRoll", json::array({{{"p", 0}, {"v", 0.25}}})},
                  {"cameraBarrelRoll_2", json::array({{{"p", 0}, {"v", 0.75}}})}};
    track.FromJson(block, nullptr);
    for (int d = 0; d < 5; ++d) EXPECT_EQ(track.m_CameraBarrelRoll[d].m_Timeline.ValueAt(Position(1.0f)), 0.25f) << d;
    json out;
    track.ToJson(out);
    EXPECT_FALSE(out.contains("cameraBarrelRoll"));
    for (int d = 0; d < 5; ++d) EXPECT_TRUE(out.contains("cameraBarrelRoll_" + std::to_string(d))) << d;

    // With only an indexed key, difficulty 2 gets its 0.75 and the others are emptied, so the 0.25
    // of the first load must not linger in difficulty 1.
    json indexed = {{"cameraBarrelRoll_2", json::array({{{"p", 0}, {"v", 0.75}}})}};
    track.FromJson(indexed, nullptr);
    EXPECT_EQ(track.m_CameraBarrelRoll[2].m_Timeline.ValueAt(Position(1.0f)), 0.75f);
    EXPECT_TRUE(track.m_CameraBarrelRoll[1].IsEmpty());
}

TEST(TrackJson, LaneObjectsOfTheCurrentDifficulty) {
    ScopedGame game;
    // The level has to be set before FromJson, which picks the difficulty's object list by it.
    game->m_PlayerCars[0].m_RigLevel = 2;
    Track track;
    json block = {{"trackObjects",
                   {{"2", json::array({{{"position", 8}, {"type", 3}, {"xpos", 1}}, {{"position", 4}, {"type", 6}, {"xpos", -2.5}}, 17})},
                    {"global", json::array({{{"position", 6}, {"type", 4}}})},
                    {"0", json::array({{{"position", 1}, {"type", 6}}})},
                    {"1", "kept as it is"},
                    {"3", json::array()},
                    {"4", json::array({{{"position", 2}, {"type", 9}}})}}}};
    track.FromJson(block, nullptr);
    const auto& lanes = track.m_LaneObjects.m_Nodes;
    // Two objects remain, from list "2" and "global" together, sorted by position: type 6 at 4,
    // then the global type 4 at 6. The number 17 is no object and is skipped, and type 3 is
    // dropped from the difficulty's list, though the global list of CurvedBlock may hold one.
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].m_Position.value, 4.0f);
    EXPECT_EQ(lanes[0].m_Value.m_Type, 6);
    EXPECT_EQ(lanes[0].m_Value.m_X, -2.5f);
    // Width, armed state and sound are not in the block; these are the values a loaded object
    // starts with.
    EXPECT_EQ(lanes[0].m_Value.m_Width, 16.0f);
    EXPECT_TRUE(lanes[0].m_Value.m_Armed);
    EXPECT_EQ(lanes[0].m_Value.m_SoundId, -1);
    EXPECT_EQ(lanes[1].m_Position.value, 6.0f);
    EXPECT_EQ(lanes[1].m_Value.m_Type, 4);

    // Objects placed by missions and rigs are not saved.
    {
        // The access object ends with these braces, before ToJson reads the lane objects.
        ProtectedObjectAccess access(track.m_LaneObjectMutex, track.m_LaneObjects);
        LaneObject coin;
        coin.m_Type = 7;
        access->SetValue(Position(12.0f), coin, 0);
    }
    json out;
    track.ToJson(out);
    const json& objects = out["trackObjects"];
    // The lists in use are written anew from the live objects, so the dropped type 3, the 17 and
    // the coin at 12 are gone. The other difficulties' lists come back exactly as loaded, even the
    // one that is a string.
    EXPECT_EQ(objects["2"], json::parse(R"([{"position": 4.0, "type": 6, "xpos": -2.5}])"));
    EXPECT_EQ(objects["global"], json::parse(R"([{"position": 6.0, "type": 4, "xpos": 0.0}])"));
    for (const char* kept : {"0", "1", "3", "4"}) EXPECT_EQ(objects[kept], block["trackObjects"][kept]) << kept;
}

TEST(TrackJson, SplineEditsAndTrackLines) {
    Track track;
    json block = {{"SplineEdits", json::array({{{"Position", 8.5}, {"SnippetName", 5}, {"VerticalMirror", 1}}, "skipped", 3})},
                  {"trackLinesPosition", json::array({{{"position", 2}}, 7})}};
    track.FromJson(block, nullptr);
    // Elements that are not objects are skipped here. Within the one that stays, a mistyped member
    // falls back by itself: the name 5 becomes an empty string, and the mirror 1 is not a boolean
    // and reads as false.
    ASSERT_EQ(track.m_SplineEdits.m_Nodes.size(), 1u);
    EXPECT_EQ(track.m_SplineEdits.m_Nodes[0].m_Position.value, 8.5f);
    EXPECT_EQ(track.m_SplineEdits.m_Nodes[0].m_Value.SnippetName, "");
    EXPECT_FALSE(track.m_SplineEdits.m_Nodes[0].m_Value.HorizontalMirror);
    EXPECT_FALSE(track.m_SplineEdits.m_Nodes[0].m_Value.VerticalMirror);
    // Elements default to type 1 at position 0.
    ASSERT_EQ(track.m_TrackLines.m_Nodes.size(), 2u);
    // Unlike a spline edit, the bare 7 is not skipped: it becomes a node of type 1 at position 0
    // and so sorts ahead of the element at 2, which lacks only its type.
    EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_Position.value, 0.0f);
    EXPECT_EQ(track.m_TrackLines.m_Nodes[1].m_Value, Track::TrackLines_Shown);
}

TEST(TrackJson, MissingBlockGivesTheDefaultTrack) {
    Track track;
    track.FromJson(CurvedBlock(), nullptr);
    // The curved length must be clearly off 396, or the check after the second load would pass
    // without a rebuild.
    ASSERT_GT(std::fabs(track.Tables().m_Length - 396.0f), 1.0f);
    track.FromJson(json(), nullptr);
    EXPECT_EQ(track.m_ControlPoints.size(), 4u);
    // Rebuilt at once, so the next song's notes land on the straight track.
    EXPECT_NEAR(track.Tables().m_Length, 396.0f, 0.01f);
    ExpectNear(track.PointAt(0.5f, false, false).point, math::Vec3(0.0f, 0.0f, 198.0f), 0.02f);
}

// A song without a block after one with a full block: a fresh track in every
// value the block sets, and its save holds nothing of the first song.
TEST(TrackJson, MissingBlockLeavesNothingOfThePreviousSong) {
    ScopedGame game;
    json fresh;
    // The save of an untouched track is the yardstick for the whole comparison below.
    Track().ToJson(fresh);

    Track track;
    track.FromJson(CurvedBlock(), nullptr);
    ASSERT_FALSE(track.m_TrackTypes.m_Nodes.empty());
    ASSERT_FALSE(track.m_LaneObjects.m_Nodes.empty());
    ASSERT_TRUE(track.m_CustomPitch);
    {
        // A coin a rig placed during the first song.
        ProtectedObjectAccess access(track.m_LaneObjectMutex, track.m_LaneObjects);
        LaneObject coin;
        coin.m_Type = 7;
        access->SetValue(Position(3.0f), coin, 0);
    }
    // The curved block set version 1, which is also the default. Setting 0 here makes the check
    // for 1 prove that the load resets it.
    track.SplineVersion = 0;

    // A null block and one that is not an object, here the number 5, must both count as missing.
    for (const json& missing : {json(), json(5)}) {
        track.FromJson(missing, nullptr);
        EXPECT_EQ(track.SplineVersion, 1);
        EXPECT_EQ(track.TrackStartOffset, 0.0f);
        EXPECT_TRUE(track.m_TrackTypes.m_Nodes.empty());
        ASSERT_EQ(track.m_TrackLines.m_Nodes.size(), 1u);
        EXPECT_EQ(track.m_TrackLines.m_Nodes[0].m_Value, Track::TrackLines_Shown);
        EXPECT_FALSE(track.m_CustomPitch);
        EXPECT_TRUE(track.m_LaneObjects.m_Nodes.empty());
        EXPECT_TRUE(track.m_SplineEdits.m_Nodes.empty());
        json saved;
        track.ToJson(saved);
        EXPECT_EQ(saved, fresh) << saved.dump();
    }

    // The first song's pitch no longer stops the next one's autogeneration.
    game->m_Track->FromJson(CurvedBlock(), nullptr);
    // The query takes no track, so these loads go into the game's own track rather than the local
    // one.
    EXPECT_FALSE(TrackAllowsSplineAutogen());
    game->m_Track->FromJson(json(), nullptr);
    EXPECT_TRUE(TrackAllowsSplineAutogen());
}

TEST(TrackJson, CurvedTrackEndToEnd) {
    ScopedGame game;
    Track track;
    SongFixture f;
    f.EndAtBeat(*game, 32.0);
    const json block = CurvedBlock();
    track.FromJson(block, &f.song);

    // The spline was rebuilt along the curve, with the anchor in its table.
    EXPECT_EQ(track.m_ControlPoints.size(), 8u);
    EXPECT_GT(track.Tables().m_Length, 840.0f);
    // Entry 0 comes on top of the block's single anchor, which is therefore entry 1.
    ASSERT_EQ(track.Tables().m_AnchorTable.size(), 2u);
    EXPECT_EQ(track.Tables().m_AnchorTable[1].controlPoint, 4);
    EXPECT_TRUE(track.m_CustomPitch);
    EXPECT_EQ(track.TrackStartOffset, 25.0f);
    EXPECT_EQ(track.m_TrackTypes.m_Nodes.size(), 7u);
    // One object from list "0" and two from "global": the level is raised to 2 only after this
    // load.
    EXPECT_EQ(track.m_LaneObjects.m_Nodes.size(), 3u);

    // Notes land on their lanes across the curved track.
    game->m_PlayerCars[0].m_RigLevel = 2;
    for (int type = 0; type <= 4; ++type) {
        // The notes sit at beats 2, 5, 8, 11 and 14. Their sample time is 0 throughout, so the
        // checks below hold only if placement goes by the position.
        auto command = std::make_unique<SongCommand>(0, Position(2.0f + 3.0f * type));
        SongNote note;
        note.m_ButtonType = type;
        command->m_Notes.push_back(note);
        f.song.m_PlayerCommands[0].push_back(std::move(command));
    }
    track.PlaceNoteTransforms(0, f.song);
    const float offsets[5] = {-3.999f, -1.333f, 1.333f, 3.999f, 0.0f};
    for (int type = 0; type <= 4; ++type) {
        const auto& command = *f.song.m_PlayerCommands[0][static_cast<size_t>(type)];
        const double beats = command.m_Position.value;
        Transform centre = track.FrameAtSongPosition(f.song, beats, math::Vec2(0.0f));
        const float middle = track.TrackMiddleAt(2, command.m_Position);
        // Undoing the centre frame's rotation gives the note's offset in the track's own axes,
        // which can be compared whatever way the curve points there.
        math::Vec3 local = math::Rotate(glm::inverse(centre.rotation), command.m_Notes[0].m_Transform.load()->position - centre.position);
        // The block's cylinder of 0.5 rolls the lanes onto a half tube between the walls.
        const float c = track.CylinderAt(command.m_Position);
        // The cylinder's only node is at 8, yet the notes at 2 and 5 must read 0.5 too: before the
        // first node its value already applies.
        ASSERT_EQ(c, 0.5f);
        // The cylinder also widens the walls: the right one, 8 by default, stands at 8 * (1 + 0.5
        // * 0.5708) = 10.283. The bend has to use this widened span.
        const float span = track.WallPositionAt(false, static_cast<float>(beats), c) -
                           track.WallPositionAt(true, static_cast<float>(beats), c);
        // Lane offsets count to the right while local x grows to the left, hence the minus: type 3
        // with the middle at 1.333 gives -(3.999 + 1.333) = -5.332 before bending.
        math::Vec3 bent = BendOntoCylinderBySpan(span, math::Vec2(-(offsets[type] + middle), 0.0f), c);
        EXPECT_NEAR(local.x, bent.x, 1e-3f) << "type " << type;
        EXPECT_NEAR(local.y, bent.y, 1e-3f) << "type " << type;
    }

    track.GenerateTrackVertices(&f.song);
    EXPECT_FALSE(track.m_SurfacePieces.empty());

    // Saved and read back, the track is the same.
    json saved;
    track.ToJson(saved);
    Track again;
    again.FromJson(saved, &f.song);
    json savedAgain;
    again.ToJson(savedAgain);
    // The comparisons from here are exact, with no tolerance: a save must not lose precision, or a
    // track would drift each time it is saved and loaded.
    EXPECT_EQ(saved, savedAgain);
    EXPECT_EQ(again.Tables().m_Length, track.Tables().m_Length);
    EXPECT_EQ(again.Tables().m_TranslatedLength, track.Tables().m_TranslatedLength);
    ExpectNear(again.PointAt(0.37f, false, true).point, track.PointAt(0.37f, false, true).point, 0.0f);
    EXPECT_EQ(saved["splinePoints"][4]["IsAnchor"], true);
    EXPECT_FALSE(saved["splinePoints"][3].contains("IsAnchor"));
    // The object of list "0" is still there although the level was 2 when the track was saved.
    EXPECT_EQ(saved["trackObjects"]["0"][0]["xpos"], 1.5);
}
