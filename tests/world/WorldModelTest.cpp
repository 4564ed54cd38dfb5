// Set-piece types, their registries and unloading, world objects with their
// timelines and transforms, and groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldTestSupport.h"

namespace {

// Checks the world's data model without drawing anything: the set-piece registries, the objects
// made from them and the groups that link objects. Each test builds its own WorldFixture and
// registers types through it; the plain type pointers it gets back are valid only until
// UnloadSetPieces drops the type. Objects copy what they need from their type, then keep their own
// timelines, from which the orientation keys are rebuilt. Registry contents are compared as
// "name@source" strings, so one comparison covers membership, order and the track a type came
// from.
std::vector<std::string> TypeNames(const std::vector<std::shared_ptr<WorldObjectType>>& types) {
    std::vector<std::string> names;
    for (const auto& type : types) names.push_back(type->Name + "@" + type->m_SourceId);
    return names;
}

}  // namespace

// Name and source must both match exactly. The two types called "Arch" differ only by source, an
// unknown source does not fall back to the game's own type, and the name is case-sensitive.
TEST(WorldModel, TypesAreFoundByNameAndSource) {
    WorldFixture world;
    WorldObjectType* own = world.AddType("Arch", "");
    WorldObjectType* track = world.AddType("Arch", "A");
    struct Case {
        const char* name;
        const char* source;
        WorldObjectType* want;
    };
    const Case cases[] = {
        {"Arch", "", own}, {"Arch", "A", track}, {"Arch", "B", nullptr}, {"arch", "", nullptr}, {"", "", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(FindWorldObjectType(c.name, c.source), c.want) << c.name << "@" << c.source;
    // An empty name is no special case: the same lookup that found nothing above succeeds once a
    // type with that name exists.
    WorldObjectType* unnamed = world.AddType("", "");
    EXPECT_EQ(FindWorldObjectType("", ""), unnamed);
}

// Sets up three sources, the game's own (""), track A and track B, then unloads everything but the
// game's own and A. Whatever refers to a B type has to go with it: models, mirror images, placed
// objects, the chosen skybox and its object. Objects refer to their type by plain pointer, so one
// left behind would dangle.
TEST(WorldModel, ASongLoadUnloadsOtherTracksSetPiecesAndTheWorldsHoldsOnThem) {
    WorldFixture world;
    Game& game = *world.m_Game;
    WorldEditor& editor = *game.m_WorldEditor;
    world.AddType("Own", "", 1);
    world.AddType("A piece", "A", 1);
    WorldObjectType* gone = world.AddType("B piece", "B", 2);
    // Registered after a B type, so that removing from the middle of the list shows whether the
    // remaining order is kept.
    world.AddType("Later", "", 1);
    WorldObjectType* goneSky = world.AddType("B sky", "B");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // Holds "A piece" and "B piece", one type that stays and one that goes, to show that this
        // second list is filtered by the same rule.
        g_MaterialSetPieceTypes = {g_SetPieceTypes[1], g_SetPieceTypes[2]};
        auto environment = std::make_shared<WorldEditor::Environment>();
        environment->Name = "From B";
        g_Environments["From B"] = environment;
    }
    gone->BuildMirroredModels();
    // Gives a surviving type a mirror image too: two from B and one from A make three, of which
    // one must remain.
    FindWorldObjectType("A piece", "A")->BuildMirroredModels();
    ASSERT_EQ(g_MirroredModels.size(), 3u);
    // B's objects in both lists, beside one of the game's own.
    auto kept = CreateWorldObject(FindWorldObjectType("Own", ""), Transform{}, true);
    // The returned pointer is dropped, so the world's list is what keeps this object.
    CreateWorldObject(gone, Transform{}, true);
    game.m_AutopopulatedObjects.push_back(CreateWorldObject(gone, Transform{}, false));
    editor.m_SkyboxType = goneSky;
    // Builds the skybox object from the chosen type, so the editor now holds B's sky in two
    // places, the choice and the object, and both must be cleared.
    editor.RefreshSkyboxObject();
    ASSERT_TRUE(editor.m_SkyboxObject);

    // Keeps the game's own types as well as those of source "A"; B's are dropped.
    UnloadSetPieces(true, "A");
    EXPECT_EQ(TypeNames(g_SetPieceTypes), (std::vector<std::string>{"Own@", "A piece@A", "Later@"}));
    EXPECT_EQ(TypeNames(g_MaterialSetPieceTypes), (std::vector<std::string>{"A piece@A"}));
    // One model each for "Own", "A piece" and "Later"; the two of "B piece" are gone.
    EXPECT_EQ(g_SetPieceModels.size(), 3u);
    for (const auto& entry : g_SetPieceModels) EXPECT_NE(entry.owner->m_SourceId, "B");
    EXPECT_EQ(g_MirroredModels.size(), 1u) << "the mirror images of dropped models go with them";
    EXPECT_EQ(g_Environments.count("From B"), 1u) << "environments are never unloaded";
    EXPECT_EQ(game.m_WorldObjects, (std::vector<std::shared_ptr<WorldObject>>{kept}));
    EXPECT_TRUE(game.m_AutopopulatedObjects.empty());
    EXPECT_EQ(editor.m_SkyboxType.load(), nullptr);
    EXPECT_FALSE(editor.m_SkyboxObject) << "nothing may still point at the dropped skybox";

    // With false, the game's own types are dropped as well, which empties every set-piece
    // registry.
    UnloadSetPieces(false, "");
    EXPECT_TRUE(g_SetPieceTypes.empty());
    EXPECT_TRUE(g_MaterialSetPieceTypes.empty());
    EXPECT_TRUE(g_SetPieceModels.empty());
    EXPECT_TRUE(g_MirroredModels.empty());
}

// Mirror images are kept in one global registry by source model, so neither a repeated build nor a
// second type using the same model makes another copy.
TEST(WorldModel, MirroredModelsAreBuiltOnceAndShared) {
    WorldFixture world;
    WorldObjectType* none = world.AddType("None", "");
    // A type without models must build nothing and leave the shared registry empty.
    none->BuildMirroredModels();
    EXPECT_TRUE(none->m_MirroredModels.empty());
    EXPECT_TRUE(none->m_AllModels.empty());
    EXPECT_TRUE(g_MirroredModels.empty());

    WorldObjectType* type = world.AddType("Two", "", 2);
    // An easily recognised value, to show that the mirror takes this setting over from its source.
    type->m_Models[0]->m_DefaultReflectiveStrength = 0.7f;
    type->BuildMirroredModels();
    // The second call is deliberate: the sizes below would double if building were not repeatable.
    type->BuildMirroredModels();
    ASSERT_EQ(type->m_MirroredModels.size(), 2u);
    // Originals come first and mirrors after them in the same order, so with two models the mirror
    // of index i sits at i + 2.
    EXPECT_EQ(type->m_AllModels, (std::vector<Model*>{type->m_Models[0], type->m_Models[1], type->m_MirroredModels[0],
                                                      type->m_MirroredModels[1]}));
    const Model& source = *type->m_Models[0];
    const Model& mirror = *type->m_MirroredModels[0];
    // The mirror refers back to its source for textures, so the source has to live at least as
    // long.
    EXPECT_EQ(mirror.m_TextureParent, &source);
    EXPECT_FLOAT_EQ(mirror.m_DefaultReflectiveStrength, 0.7f);
    ASSERT_EQ(mirror.m_Data.size(), source.m_Data.size());
    for (size_t i = 0; i < source.m_Data.size(); ++i) {
        // Only the x position changes sign; normals, texture coordinates and colours are copied as
        // they are.
        EXPECT_FLOAT_EQ(mirror.m_Data[i].position.x, -source.m_Data[i].position.x);
        EXPECT_EQ(mirror.m_Data[i].position.y, source.m_Data[i].position.y);
        EXPECT_EQ(mirror.m_Data[i].position.z, source.m_Data[i].position.z);
        EXPECT_EQ(mirror.m_Data[i].normal, source.m_Data[i].normal);
        EXPECT_EQ(mirror.m_Data[i].uv, source.m_Data[i].uv);
        EXPECT_EQ(mirror.m_Data[i].color, source.m_Data[i].color);
    }
    // A second type using the same model gets the same mirror image.
    WorldObjectType* sharing = world.AddType("Sharing", "");
    // Borrows a model that belongs to the type "Two".
    sharing->m_Models = {type->m_Models[1]};
    sharing->BuildMirroredModels();
    EXPECT_EQ(sharing->m_MirroredModels, (std::vector<Model*>{type->m_MirroredModels[1]}));
    EXPECT_EQ(g_MirroredModels.size(), 2u);
}

// A new object starts from its type's defaults and the given pose. Its materials are separate
// copies, so editing one object does not change the type or other objects of it.
TEST(WorldModel, ANewObjectCopiesItsTypesMaterialsAndStandsAtItsPose) {
    WorldFixture world;
    WorldObjectType* type = world.AddType("Three", "", 3);
    type->DefaultRepeatInterval = 2.5f;
    // The centre is relative to the object: (1, 0, 0) moved by the position (10, 20, 30) gives
    // (11, 20, 30). The radius stays 4 although the pose scales by 2.
    type->m_BoundingSphere = {math::Vec3(1, 0, 0), 4.0f};
    Transform pose;
    pose.position = math::Vec3(10, 20, 30);
    pose.rotation = math::MakeQuat(0, 0, 0, 2);  // normalised on the way in
    pose.scale = math::Vec3(2);
    auto object = CreateWorldObject(type, pose, true);
    ASSERT_TRUE(object);
    EXPECT_EQ(world.m_Game->m_WorldObjects, (std::vector<std::shared_ptr<WorldObject>>{object}));
    EXPECT_EQ(object->m_Type, type);
    EXPECT_EQ(object->m_Transform.rotation, math::IdentityQuat());
    EXPECT_EQ(object->m_BoundingSphere.centre, math::Vec3(11, 20, 30));
    EXPECT_FLOAT_EQ(object->m_BoundingSphere.radius, 4.0f);
    EXPECT_FLOAT_EQ(object->repeatBeatInterval, 2.5f);
    ASSERT_EQ(object->m_Materials.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const WorldObjectMaterial& copy = *object->m_Materials[i];
        const WorldObjectMaterial& original = type->m_SetPieceModels[i].material;
        // Compares addresses: equal contents are wanted, a shared material is not.
        EXPECT_NE(&copy, &original);
        EXPECT_EQ(copy.BeatFlash, original.BeatFlash);
        EXPECT_EQ(copy.m_ColorTimeline.m_Timeline.m_Nodes[0].m_Value, original.m_ColorTimeline.m_Timeline.m_Nodes[0].m_Value);
        EXPECT_EQ(copy.m_ColorTimeline.m_AlternateDefault, glm::vec4(1.0f));
    }
    // Naming the timeline also switches its alternate default from ones to zeros, so this has to
    // come after the loop that checks the untouched copies.
    object->m_Materials[0]->NameColorTimeline(type->m_SetPieceModels[0]);
    EXPECT_EQ(object->m_Materials[0]->m_ColorTimeline.m_DisplayName, "Three model 0 Color");
    EXPECT_EQ(object->m_Materials[0]->m_ColorTimeline.m_AlternateDefault, glm::vec4(0.0f));
    // The pose's rotation was the identity, so the object starts with one identity key.
    ASSERT_EQ(object->m_OrientationTimeline.m_Nodes.size(), 1u);
    EXPECT_EQ(object->m_OrientationTimeline.m_Nodes[0].m_Value, math::IdentityQuat());
    EXPECT_EQ(object->m_PositionTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec3(10, 20, 30));
    EXPECT_EQ(object->m_ScaleTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec3(2));
    EXPECT_EQ(object->m_ScaleTimeline.m_Key, "scale");
    EXPECT_EQ(object->m_OnTrackOffsetTimeline.m_DisplayName, "On-Track Offset");
    EXPECT_FLOAT_EQ(object->m_OnTrackOffsetTimeline.m_Step, 0.5f);

    // Capturing starts before the failing call so that its message is caught. Without a type the
    // call returns null, logs the reason and adds nothing to the world.
    testsupport::LogCapture log;
    EXPECT_FALSE(CreateWorldObject(nullptr, pose, true));
    EXPECT_EQ(world.m_Game->m_WorldObjects.size(), 1u);
    EXPECT_NE(log.Text().find("CreateWorldObject() without a set-piece type"), std::string::npos) << log.Text();
}

// Setting a pose always updates the current transform, but writes it into a timeline only if that
// has no keys or a single key at beat 0. Otherwise the keys count as an animation and are left as
// they were.
TEST(WorldModel, SetTransformKeysOnlyChannelsThatAreNotAnimated) {
    WorldFixture world;
    auto object = CreateWorldObject(world.AddType("Piece", ""), Transform{}, false);
    const float d = math::kDegreesPerRadian;
    // Position: one key off beat 0 (animated); orientation: a single key at 0;
    // scale: no key.
    object->m_PositionTimeline.m_Timeline.m_Nodes.clear();
    object->m_PositionTimeline.m_Timeline.SetValue(Position(4.0f), glm::vec3(9), 0);
    object->m_ScaleTimeline.m_Timeline.m_Nodes.clear();
    Transform pose;
    pose.position = math::Vec3(1, 2, 3);
    // The pose takes radians, so the 30 degrees are converted here; the Euler timeline stores
    // degrees, which is why 30 is expected back below.
    pose.rotation = math::EulerXYZToQuat(glm::vec3(0, 30 / d, 0));
    pose.scale = math::Vec3(3);
    object->SetTransform(pose);
    ASSERT_EQ(object->m_PositionTimeline.NodeCount(), 1u);
    // Still the old value: one key is enough to count as animated when it is not at beat 0.
    EXPECT_EQ(object->m_PositionTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec3(9));
    ASSERT_EQ(object->m_EulerOrientationTimeline.NodeCount(), 1u);
    EXPECT_NEAR(object->m_EulerOrientationTimeline.m_Timeline.m_Nodes[0].m_Value.y, 30.0f, 1e-3f);
    ASSERT_EQ(object->m_ScaleTimeline.NodeCount(), 1u);
    EXPECT_EQ(object->m_ScaleTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec3(3));
    // The transform follows the pose even though the position timeline refused it.
    EXPECT_EQ(object->m_Transform.position, pose.position);
    // Two keys: left alone.
    object->m_ScaleTimeline.m_Timeline.SetValue(Position(2.0f), glm::vec3(5), 0);
    // Scale now has keys at beats 0 and 2, so the 7 must reach the transform while the first key
    // keeps its 3.
    pose.scale = math::Vec3(7);
    object->SetTransform(pose);
    EXPECT_EQ(object->m_ScaleTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec3(3));
    EXPECT_EQ(object->m_Transform.scale, math::Vec3(7));
}

// The Euler keys, in degrees, are the source, and the quaternion keys are derived from them one
// for one, with the same beats and interpolation types. Code that edits the Euler keys directly
// must rebuild afterwards, or the orientation stays out of date.
TEST(WorldModel, OrientationKeysAreRebuiltFromTheEulerKeys) {
    WorldFixture world;
    auto object = CreateWorldObject(world.AddType("Piece", ""), Transform{}, false);
    const float d = math::kDegreesPerRadian;
    auto& euler = object->m_EulerOrientationTimeline.m_Timeline;
    euler.m_Nodes.clear();
    euler.SetValue(Position(0.0f), glm::vec3(90, 0, 0), 2);
    euler.SetValue(Position(4.0f), glm::vec3(0, 90, 0), 5);
    object->RebuildOrientationKeys();
    // A reference to the object's own list, so it also shows the result of the second rebuild
    // below.
    const auto& keys = object->m_OrientationTimeline.m_Nodes;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys[1].m_Position.value, 4.0f);
    EXPECT_EQ(keys[0].m_InterpolationType, 2);
    EXPECT_EQ(keys[1].m_InterpolationType, 5);
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
    // and only its size is compared.
    EXPECT_NEAR(std::fabs(glm::dot(keys[0].m_Value, math::AxisAngle(math::Vec3(1, 0, 0), 90 / d))), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(glm::dot(keys[1].m_Value, math::AxisAngle(math::Vec3(0, 1, 0), 90 / d))), 1.0f, 1e-5f);
    euler.m_Nodes.clear();
    // With no Euler keys left, the rebuild still leaves one identity key, not an empty timeline.
    object->RebuildOrientationKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].m_Value, math::IdentityQuat());

    struct Case {
        std::vector<float> offsets;
        bool has;
    };
    // The flag is set if at least one offset key differs from zero. Having keys is not enough, as
    // {0, 0} shows, and NaN counts as an offset because it compares unequal to zero.
    for (const Case& c : {Case{{}, false}, Case{{0, 0}, false}, Case{{0, 0.5f}, true}, Case{{NAN}, true}}) {
        auto& offsets = object->m_OnTrackOffsetTimeline.m_Timeline.m_Nodes;
        offsets.clear();
        for (size_t i = 0; i < c.offsets.size(); ++i)
            offsets.emplace_back(Position(static_cast<float>(i)), c.offsets[i], 0);
        // The same rebuild also refreshes the on-track flag, so it must follow changes to the
        // offset keys too.
        object->RebuildOrientationKeys();
        EXPECT_EQ(object->m_HasOnTrackOffset, c.has) << c.offsets.size();
    }
}

// Membership is recorded on both sides, in the group's members and in each object's groups, and
// every add or remove has to keep the two in step.
TEST(WorldModel, GroupsLinkBothSidesAndCompareMembers) {
    WorldFixture world;
    WorldObjectType* type = world.AddType("Piece", "");
    auto a = CreateWorldObject(type, Transform{}, false);
    auto b = CreateWorldObject(type, Transform{}, false);
    auto c = CreateWorldObject(type, Transform{}, false);
    auto ab = std::make_shared<WorldObjectGroup>();
    auto ba = std::make_shared<WorldObjectGroup>();
    auto abc = std::make_shared<WorldObjectGroup>();
    // Adds a second time on purpose; neither the member list nor a's list of groups may gain a
    // duplicate.
    for (auto& o : {a, b, a}) ab->AddObject(o);
    for (auto& o : {b, a}) ba->AddObject(o);
    for (auto& o : {a, b, c}) abc->AddObject(o);
    EXPECT_EQ(ab->m_Members.size(), 2u) << "no duplicates";
    // Order does not matter: {a, b} and {b, a} are the same members, while {a, b, c} is not.
    EXPECT_TRUE(WorldObjectGroup::HasSameMembers(*ab, *ba));
    EXPECT_FALSE(WorldObjectGroup::HasSameMembers(*ab, *abc));
    EXPECT_EQ(a->m_Groups, (std::vector<std::shared_ptr<WorldObjectGroup>>{ab, ba, abc}));

    abc->RemoveObject(b);
    EXPECT_EQ(abc->m_Members, (std::vector<std::shared_ptr<WorldObject>>{a, c}));
    // Removing b from one group takes that group off b's list and leaves its other two alone.
    EXPECT_EQ(b->m_Groups, (std::vector<std::shared_ptr<WorldObjectGroup>>{ab, ba}));
    // Dissolving breaks every link; the group then dies with its last owner.
    std::weak_ptr<WorldObjectGroup> watch = ab;
    // Each member drops its pointer to the group, so the local one is the last owner.
    ab->RemoveAllObjects();
    EXPECT_TRUE(ab->m_Members.empty());
    EXPECT_EQ(a->m_Groups, (std::vector<std::shared_ptr<WorldObjectGroup>>{ba, abc}));
    ab.reset();
    // The weak pointer does not keep the group alive, so its expiry proves that no member still
    // held it.
    EXPECT_TRUE(watch.expired());
    // Objects and groups own each other: whoever clears a world dissolves its
    // groups, or both outlive it.
    ba->RemoveAllObjects();
    abc->RemoveAllObjects();
}
