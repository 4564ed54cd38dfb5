// The world block of track files: reading, writing and the round trip.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "library/SongData.h"
#include "render/RenderEvent.h"
#include "song/Song.h"
#include "world/WorldBlock.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldTestSupport.h"

using nlohmann::json;

namespace {

// Puts a song keyed "Mine" into a world with two game set pieces and one, Arch, whose source is
// that key, so Arch is the track's own. Rock has two models and therefore two material slots. The
// song points to m_Entry, which is declared before it and so outlives it.
class WorldBlock : public ::testing::Test {
protected:
    void SetUp() override {
        m_Entry.m_Key = "Mine";
        m_Entry.m_Name = "batrack";
        m_Song = std::make_unique<Song>(&m_Entry);
        WorldFixture::AddType("Rock", "", 2);
        WorldFixture::AddType("Road", "", 1);
        WorldFixture::AddType("Arch", "Mine", 1);
        for (const char* name : {"Cave", "Velmora", "Zuduze", "Dunes", "Mesa"}) AddEnvironment(name);
    }
    // Takes the same mutex as other users of the global map; it is recursive, so a caller that
    // already holds it does not deadlock.
    static void AddEnvironment(const std::string& name) {
        auto environment = std::make_shared<WorldEditor::Environment>();
        environment->Name = name;
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments[name] = environment;
    }
    WorldEditor& World() { return *g_Game->m_WorldEditor; }
    std::vector<std::shared_ptr<WorldObject>>& Objects() { return g_Game->m_WorldObjects; }
    std::string EnvironmentName() {
        auto environment = World().m_Environment.load();
        return environment ? environment->Name : "(none)";
    }
    // Reads a whole track file's root, not just its world block, since some parameters may also
    // stand at the top level.
    void Load(const json& root) { World().LoadWorld(root, m_Song.get()); }
    json Save() {
        json world;
        World().SaveWorld(world);
        return world;
    }

    WorldFixture m_Fixture;
    SongData m_Entry;
    std::unique_ptr<Song> m_Song;
};

// A timeline of one key at position 0 with interpolation 0. json::array keeps the outer level a
// list, which is the shape the reader expects for keys.
json Pose(float x, float y, float z) { return json::array({{{"p", 0}, {"i", 0}, {"v", {x, y, z}}}}); }

}  // namespace

TEST_F(WorldBlock, FileWithoutWorldKeepsDefaultsAndAsksForTheTrackModel) {
    // Sets values that differ from the defaults, so the checks after the load can tell a reset
    // from a value that was never touched. The environment is the exception: it must survive.
    World().m_Environment.store(g_Environments["Cave"]);
    World().m_ShowWater = true;
    World().m_DoAutopopulation = false;
    World().m_WorldBrightness.m_Timeline.SetValue(Position(0.0f), 3.0f, 0);
    const int generation = World().m_PlacementGeneration.load();
    RenderEvent drained;
    // Removes events queued before the load, so the one taken afterwards must come from it.
    while (g_Game->TakeRendererEvent(drained)) {
    }
    Load(json::object());
    EXPECT_TRUE(Objects().empty());
    // No object lies on the track, so the reader asks for an automatic track model.
    EXPECT_TRUE(m_Entry.m_TrackModelAutogen);
    EXPECT_EQ(World().m_PlacementGeneration.load(), generation + 1);
    EXPECT_TRUE(World().m_WorldBrightness.m_Timeline.m_Nodes.empty());
    EXPECT_FALSE(World().m_ShowWater);
    EXPECT_TRUE(World().m_DoAutopopulation);
    EXPECT_TRUE(World().m_Groups.empty());
    EXPECT_EQ(EnvironmentName(), "Cave");
    RenderEvent event;
    ASSERT_TRUE(g_Game->TakeRendererEvent(event));
    EXPECT_EQ(event.m_Type, RenderEvent_ApplyEnvironment);
    EXPECT_FALSE(event.m_Wait);
}

TEST_F(WorldBlock, ReaderEdgeCases) {
    struct Case {
        const char* what;
        json root;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"top-level parameter wins",
         {{"WorldBrightness", 2.0}, {"world", {{"WorldBrightness", 5.0}, {"WaterLevel", -3.0}}}},
         [&] {
             // The same parameter stands in both places: the 2.0 at the top level beats the 5.0 in
             // the block. Water is shown because a WaterLevel is given and ShowWater is absent.
             EXPECT_FLOAT_EQ(World().m_WorldBrightness.m_Timeline.m_Nodes.at(0).m_Value, 2.0f);
             EXPECT_TRUE(World().m_ShowWater);
         }},
        {"numeric environment replaces the name",
         {{"world", {{"environment", 0}, {"EnvironmentName", "Zuduze"}}}},
         [&] { EXPECT_EQ(EnvironmentName(), "Velmora"); }},
        {"a skybox of the track's own is found", {{"world", {{"skybox", "Arch"}}}},
         [&] { EXPECT_EQ(World().m_SkyboxType.load(), FindWorldObjectType("Arch", "Mine")); }},
        {"environment as text is ignored",
         {{"world", {{"environment", "2"}, {"EnvironmentName", "Zuduze"}}}},
         [&] { EXPECT_EQ(EnvironmentName(), "Zuduze"); }},
        {"unknown environment keeps the previous",
         {{"world", {{"EnvironmentName", "Nowhere"}}}},
         [&] { EXPECT_EQ(EnvironmentName(), "Cave"); }},
        {"groups: out of range indices dropped, duplicates dissolved",
         {{"world",
           {{"objects", {{{"typename", "Rock"}}, {{"typename", "Rock"}}, {{"typename", "Road"}}}},
            {"Groups", {{{"Indices", {0, 99}}}, {{"Indices", {1, 2.7, true}}}, {{"Indices", {2, 1}}}, {{"Indices", {-1}}}}}}}},
         [&] {
             // With three objects, {0, 99} shrinks to {0}. In the second list 2.7 is cut to 2 and
             // `true` adds no third member, leaving {1, 2}. {2, 1} has the same members and is
             // dissolved, and {-1} ends up empty, so two groups remain.
             ASSERT_EQ(World().m_Groups.size(), 2u);
             EXPECT_EQ(World().m_Groups[0]->m_Members.size(), 1u);
             EXPECT_EQ(World().m_Groups[1]->m_Members.size(), 2u);
             EXPECT_EQ(Objects()[0]->m_Groups.size(), 1u);
         }},
        {"unknown and other tracks' set pieces are dropped",
         {{"world",
           {{"objects",
             {{{"typename", "Nothing"}}, {{"typename", "Arch"}}, {{"typename", "Arch"}, {"onThisTrack", true}}}}}}},
         [&] {
             // Without onThisTrack the name is looked up among the game's own pieces, which have
             // no Arch. Only the third entry matches the track's.
             ASSERT_EQ(Objects().size(), 1u);
             EXPECT_EQ(Objects()[0]->m_Type->m_SourceId, "Mine");
         }},
        {"on-track object: no track model asked",
         {{"world", {{"objects", {{{"typename", "Road"}, {"onTrack", true}, {"repeat", 3.9}}}}}}},
         [&] {
             // The flag was cleared before the load, so it staying false shows that an on-track
             // object keeps the reader from setting it. A fractional repeat is truncated.
             EXPECT_FALSE(m_Entry.m_TrackModelAutogen);
             EXPECT_EQ(Objects().at(0)->repeat, 3);
         }},
        // A count that would size placement lists beyond memory is held.
        {"repeat below zero", {{"world", {{"objects", {{{"typename", "Road"}, {"repeat", -1}}}}}}},
         [&] { EXPECT_EQ(Objects().at(0)->repeat, 0); }},
        {"repeat of a billion", {{"world", {{"objects", {{{"typename", "Road"}, {"repeat", 1e9}}}}}}},
         [&] { EXPECT_EQ(Objects().at(0)->repeat, kMaxWorldObjectRepeat); }},
        {"materials: unnamed slots keep the set piece's, beat flash defaults to it",
         {{"world",
           {{"objects",
             {{{"typename", "Rock"},
               {"materials", {{{"modelName", "Rock model 1"}, {"Enabled", false}}, {{"modelName", "nope"}}}}}}}}}},
         [&] {
             // Slots are matched by model name and not by their place in the file: the first entry
             // names the second slot. The slot nobody names keeps the set piece's settings, and
             // the entry "nope" is ignored.
             const auto& materials = Objects().at(0)->m_Materials;
             ASSERT_EQ(materials.size(), 2u);
             EXPECT_TRUE(materials[0]->Enabled);
             EXPECT_FALSE(materials[1]->Enabled);
             EXPECT_TRUE(materials[1]->BeatFlash);
             EXPECT_EQ(materials[1]->m_ColorTimeline.m_DisplayName.rfind("Rock model 1", 0), 0u);
         }},
        {"old orientation keys become Euler degrees",
         {{"world",
           {{"objects",
             {{{"typename", "Road"}, {"orientation", {{{"p", 2}, {"i", 1}, {"v", {0, 0.7071068, 0, 0.7071068}}}}}}}}}}},
         [&] {
             // The quaternion is stored x, y, z, w; its y of sin(45°) and w of cos(45°) make a
             // turn of 90 degrees about Y. Position and interpolation carry over to the new key.
             const auto& keys = Objects().at(0)->m_EulerOrientationTimeline.m_Timeline.m_Nodes;
             ASSERT_EQ(keys.size(), 1u);
             EXPECT_FLOAT_EQ(keys[0].m_Position.value, 2.0f);
             EXPECT_EQ(keys[0].m_InterpolationType, 1);
             EXPECT_NEAR(keys[0].m_Value.y, 90.0f, 0.01f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A load can leave the environment as it was, and the model flag is only ever checked
        // against false here, so both are set again for each case.
        World().m_Environment.store(g_Environments["Cave"]);
        m_Entry.m_TrackModelAutogen = false;
        Load(c.root);
        c.check();
    }
}

TEST_F(WorldBlock, SimdeckIsReplacedByTheSameRandomWorldForTheSameName) {
    const json root = {{"world", {{"EnvironmentName", "Simdeck"}, {"skybox", "Rock"}}}};
    Load(root);
    const std::string first = EnvironmentName();
    // The key is the track's name, "batrack", and not its source key "Mine". The skybox named in
    // the file is dropped along with Simdeck, since the random choice supplies both.
    const WorldEditor::RandomChoice expected = WorldEditor::ChooseRandomEnvironment("batrack");
    EXPECT_EQ(first, expected.m_Environment->Name);
    EXPECT_EQ(World().m_SkyboxType.load(), expected.m_Skybox);
    Load(root);
    EXPECT_EQ(EnvironmentName(), first);
}

// Type errors the reader insists on fail the read; the objects read before stay,
// no half-read object joins them, and the former world's groups are gone.
TEST_F(WorldBlock, WrongShapesFailTheReadKeepingWhatWasRead) {
    const json rock = {{"typename", "Rock"}};
    auto objectWith = [](const char* key, json keys) { return json{{"typename", "Road"}, {key, std::move(keys)}}; };
    struct Case {
        const char* what;
        json root;
        size_t objectsKept;
    };
    // The counts follow the reading order: world parameters, then objects, then groups. A bad
    // parameter therefore leaves no objects, a bad group index leaves all of them, and a bad
    // object leaves those before it. In the position case the rock after the bad Road is never
    // reached, so one stays.
    const std::vector<Case> cases = {
        {"non-number group index", {{"world", {{"objects", {rock}}, {"Groups", {{{"Indices", {0, "one"}}}}}}}}, 1},
        {"parameter key not an object", {{"world", {{"objects", {rock}}, {"WorldBrightness", {1, 2}}}}}, 0},
        {"parameter key with a text value", {{"world", {{"WorldReplaceColor", {{{"p", 0}, {"v", "ff0000"}}}}}}}, 0},
        {"top-level parameter key without a value", {{"WorldContrast", {{{"p", 4}, {"i", 1}}}}}, 0},
        {"parameter key at a text position", {{"world", {{"WaterLevel", {{{"p", "4"}, {"v", 2}}}}}}}, 0},
        {"parameter key of a text kind", {{"world", {{"WorldSaturation", {{{"i", "1"}, {"value", 2}}}}}}}, 0},
        {"object position of two numbers",
         {{"world", {{"objects", {rock, objectWith("position", {{{"p", 0}, {"v", {1, 2}}}}), rock}}}}},
         1},
        {"object scale key as a bare number", {{"world", {{"objects", {rock, objectWith("scale", {2})}}}}}, 1},
        {"older orientation of three numbers",
         {{"world", {{"objects", {objectWith("orientation", {{{"v", {0, 0, 0}}}})}}}}},
         0},
        {"on-track offset of a vector",
         {{"world", {{"objects", {rock, rock, objectWith("onTrackOffset", {{{"v", {1, 2, 3}}}})}}}}},
         2},
        {"material colour key of text",
         {{"world",
           {{"objects",
             {{{"typename", "Rock"}, {"materials", {{{"modelName", "Rock model 0"}, {"Color", {{{"v", "red"}}}}}}}}}}}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a good world with one group, so groups left over from it would show after
        // the failed read.
        Load({{"world", {{"objects", {rock, rock}}, {"Groups", {{{"Indices", {0, 1}}}}}}}});
        // Holds the object past the failed load, which empties the world's list, so its own group
        // list can still be inspected.
        const std::shared_ptr<WorldObject> former = Objects().at(0);
        EXPECT_THROW(Load(c.root), std::invalid_argument);
        EXPECT_EQ(Objects().size(), c.objectsKept);
        EXPECT_TRUE(World().m_Groups.empty());
        EXPECT_TRUE(former->m_Groups.empty());
        for (const auto& object : Objects()) EXPECT_TRUE(object->m_Groups.empty());
        EXPECT_TRUE(World().m_WorldReadIncomplete);
    }
    // Shapes the reader takes: long names, a single value, a member of another
    // type (no timeline: the default holds).
    Load({{"world",
           {{"WorldBrightness", {{{"position", 2}, {"interpolationType", 3}, {"value", 0.5}}}},
            {"WorldContrast", 2},
            {"WorldSaturation", "high"},
            {"objects", {objectWith("position", {1, 2, 3}), objectWith("scale", "big")}}}}});
    EXPECT_EQ(Objects().size(), 2u);
    // A complete read clears the flag that the last failing case had set.
    EXPECT_FALSE(World().m_WorldReadIncomplete);
}

TEST_F(WorldBlock, SavingAndReadingBackGivesTheSameBlock) {
    const json root = {{"world",
                        {{"EnvironmentName", "Mesa"},
                         {"skybox", "Road"},
                         {"WorldReplaceColor", {{{"p", 4}, {"i", 0}, {"v", {1, 0, 0, 0.5}}}}},
                         {"WaterLevel", {{{"p", 0}, {"i", 2}, {"v", -7}}}},
                         {"ShowWater", false},
                         {"DoAutopopulation", false},
                         {"objects",
                          {{{"typename", "Rock"}, {"position", Pose(1, 2, 3)}, {"scale", Pose(2, 2, 2)}},
                           {{"typename", "Road"},
                            {"onTrack", true},
                            {"trackPosition", 8},
                            {"repeat", 4},
                            {"mirrored", true},
                            {"useTransformWhileOnTrack", true}},
                           {{"typename", "Arch"}, {"onThisTrack", true}, {"eulerOrientation", Pose(0, 45, 0)}}}},
                         {"Groups", {{{"Indices", {2, 0}}}, {{"Indices", {1}}}}}}}};
    // The block mixes an object off the track, one on it and one of the track's own, so each set
    // of optional keys is written by one object and left out by another.
    Load(root);
    const json saved = Save();
    EXPECT_EQ(saved["EnvironmentName"], "Mesa");
    // A group with a single member is read but not written. The other keeps the order of its
    // members, 2 before 0.
    EXPECT_EQ(saved["Groups"], json::array({{{"Indices", {2, 0}}}}));
    const json& objects = saved["objects"];
    ASSERT_EQ(objects.size(), 3u);
    // Keys that matter only on the track are left out for an object that is not on it; onThisTrack
    // appears only for the track's own piece.
    for (const char* key : {"onTrack", "trackPosition", "repeat", "repeatBeatInterval", "flipped", "centered"})
        EXPECT_FALSE(objects[0].contains(key)) << key;
    EXPECT_FALSE(objects[0].contains("onThisTrack"));
    EXPECT_EQ(objects[2]["onThisTrack"], true);
    EXPECT_EQ(objects[1]["repeat"], 4);
    EXPECT_EQ(objects[1]["useTransformWhileOnTrack"], true);
    // The source block named no materials, yet both slots of Rock are written.
    ASSERT_EQ(objects[0]["materials"].size(), 2u);
    EXPECT_EQ(objects[0]["materials"][1]["modelName"], "Rock model 1");

    Load({{"world", saved}});
    // Compared with the first save and not with the source, because saving adds the materials and
    // drops the single-member group. From then on the block must not change.
    EXPECT_EQ(Save(), saved);
    // Keys left out of the file come back as defaults.
    EXPECT_EQ(Objects()[0]->repeat, 1);
    EXPECT_FALSE(Objects()[0]->mirrored);
}

TEST_F(WorldBlock, WorldObjectCountFeedsTheSplineDefault) {
    Load({{"world", {{"objects", {{{"typename", "Rock"}}, {{"typename", "Road"}}}}}}});
    EXPECT_EQ(World().WorldObjectCount(), 2u);
}

// The render thread evaluates the world parameters while a song's world loads;
// run under the thread sanitizer this catches a refill outside the lock.
TEST_F(WorldBlock, LoadingWhileTheRenderThreadEvaluates) {
    // The keys lie at beats 0, 4 and 8, inside the range the render thread sweeps, so it reads the
    // timelines across their keys while they are refilled.
    const json root = {{"world",
                        {{"WorldBrightness", {{{"p", 0}, {"i", 0}, {"v", 2}}, {{"p", 8}, {"i", 0}, {"v", 3}}}},
                         {"WorldReplaceColor", {{{"p", 4}, {"i", 0}, {"v", {1, 0, 0, 1}}}}},
                         {"WaterLevel", {{{"p", 0}, {"i", 0}, {"v", -5}}}}}}};
    std::atomic<bool> done{false};
    std::thread render([&] {
        float beat = 0.0f;
        while (!done.load()) {
            World().EvaluateWorldParameters(beat);
            // Steps by quarter beats and starts over once past 16, which keeps the evaluation
            // moving across the keys for as long as loading lasts.
            beat = beat > 16.0f ? 0.0f : beat + 0.25f;
        }
    });
    // Even rounds load the keys and odd rounds an empty file, so each timeline keeps being filled
    // and cleared. The last round, 199, is odd and leaves no keys.
    for (int i = 0; i < 200; ++i) Load(i % 2 ? json::object() : root);
    done = true;
    // Joined first, so the evaluation below is the only one running and its result cannot be
    // overwritten.
    render.join();
    World().EvaluateWorldParameters(4.0f);
    // With no keys left, brightness falls back to its default of 1 and not to a value between the
    // former 2 and 3.
    EXPECT_FLOAT_EQ(World().m_CurrentBrightness, 1.0f);
}
