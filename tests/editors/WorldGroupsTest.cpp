// Groups of world objects and the keyframe commands of the selected objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editors/WorldEditRig.h"

namespace {

// Fills the group through AddObject and pushes it into m_Groups by hand, so no command runs and no
// history entry is made. Cases that expect a HistorySize of 0 depend on this.
std::shared_ptr<WorldObjectGroup> MakeGroup(WorldEditRig& rig, const std::vector<std::shared_ptr<WorldObject>>& members) {
    auto group = std::make_shared<WorldObjectGroup>();
    for (const auto& member : members) group->AddObject(member);
    rig.world().m_Groups.push_back(group);
    return group;
}

// Counts entries instead of testing for presence, so a group listed twice on an object after an
// undo gives 2 and fails a check for 1.
size_t Listed(const WorldObject& object, const std::shared_ptr<WorldObjectGroup>& group) {
    return static_cast<size_t>(std::count(object.m_Groups.begin(), object.m_Groups.end(), group));
}

}  // namespace

TEST(WorldGroups, GroupsAndKeysTable) {
    struct Case {
        const char* what;
        std::function<void(WorldEditRig&)> run;
    };
    const Case cases[] = {
        {"one selected object cannot be grouped; a grouped selection is not grouped again",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             rig.Select({objects[0]});
             rig.world().GroupSelected();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "select more than one object\n"));
             EXPECT_TRUE(rig.world().m_Groups.empty());
             rig.Select({objects[0], objects[2]});
             rig.world().GroupSelected();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "grouped\n"));
             ASSERT_EQ(rig.world().m_Groups.size(), 1u);
             EXPECT_EQ(rig.world().m_Groups[0]->m_Members, (std::vector<std::shared_ptr<WorldObject>>{objects[0], objects[2]}));
             EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "group selected objects");
             // The selection is still objects 0 and 2, exactly the members of the new group, so a
             // second grouping must be refused and the count must stay at 1.
             rig.world().GroupSelected();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "the selected objects are already grouped\n"));
             EXPECT_EQ(rig.world().m_Groups.size(), 1u);
             rig.world().Undo();
             // Undo empties the group but leaves it in m_Groups, which is why index 0 can still be
             // read here.
             EXPECT_TRUE(rig.world().m_Groups[0]->m_Members.empty());
             EXPECT_TRUE(objects[0]->m_Groups.empty());
         }},
        {"group A plus one object joins A, though a larger group B exists",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(7);
             auto a = MakeGroup(rig, {objects[0], objects[1]});
             // None of these four is selected. Group b only tempts a search that picks by size
             // instead of by which members are selected.
             auto b = MakeGroup(rig, {objects[3], objects[4], objects[5], objects[6]});
             rig.Select({objects[0], objects[1], objects[2]});
             rig.world().AddSelectedToGroup();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "added\n"));
             EXPECT_EQ(a->m_Members, (std::vector<std::shared_ptr<WorldObject>>{objects[0], objects[1], objects[2]}));
             EXPECT_EQ(b->m_Members.size(), 4u);
             // Membership is stored on both sides, so the object's own list is checked as well as
             // the group's m_Members.
             EXPECT_EQ(Listed(*objects[2], a), 1u);
             EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "append to group");
             rig.world().Undo();
             EXPECT_EQ(a->m_Members, (std::vector<std::shared_ptr<WorldObject>>{objects[0], objects[1]}));
             EXPECT_TRUE(objects[2]->m_Groups.empty());
         }},
        {"two fully selected groups, or none, give no group to add to",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(5);
             MakeGroup(rig, {objects[0], objects[1]});
             MakeGroup(rig, {objects[2], objects[3]});
             rig.Select({objects[0], objects[1], objects[2], objects[3]});
             rig.world().AddSelectedToGroup();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "more than one possible group selected\n"));
             // Object 0 is only half of its group and object 4 is in none, so no group has all its
             // members selected.
             rig.Select({objects[0], objects[4]});
             rig.world().AddSelectedToGroup();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "no group selected\n"));
             rig.world().UngroupSelected();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "no group selected\n"));
             // Refused commands must leave no undo step behind.
             EXPECT_EQ(rig.world().HistorySize(), 0u);
         }},
        {"ungroup, then undo, refills the group in its old order",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             // The member order 2, 0, 1 differs from the selection order 0, 1, 2 on purpose: an
             // undo that refilled the group from the selection would fail the order check below.
             auto group = MakeGroup(rig, {objects[2], objects[0], objects[1]});
             rig.Select({objects[0], objects[1], objects[2]});
             EXPECT_EQ(rig.world().FindSelectedGroup(), group);
             rig.world().UngroupSelected();
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "ungrouped\n"));
             EXPECT_TRUE(group->m_Members.empty());
             EXPECT_EQ(rig.world().m_Groups.size(), 1u) << "the emptied group stays for undo";
             rig.world().Undo();
             EXPECT_EQ(group->m_Members, (std::vector<std::shared_ptr<WorldObject>>{objects[2], objects[0], objects[1]}));
             for (const auto& object : objects) EXPECT_EQ(Listed(*object, group), 1u);
             rig.world().Redo();
             EXPECT_TRUE(group->m_Members.empty());
         }},
        {"an expired selection entry counts for the group's size",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(2);
             MakeGroup(rig, objects);
             auto gone = CreateWorldObject(rig.crate, Transform{}, false);
             rig.Select({objects[0], objects[1], gone});
             // The selection now has three entries, one of them expired, while the group has two
             // members. Both members are selected, but 3 against 2 is not an exact match, so no
             // group is found.
             gone.reset();
             EXPECT_EQ(rig.world().FindSelectedGroup(), nullptr);
         }},
        {"of three groups the third equal to the first, two stay; larger groups sort first",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             auto first = MakeGroup(rig, {objects[0], objects[1]});
             auto second = MakeGroup(rig, {objects[1], objects[2], objects[0]});
             // Same members as the first group in reverse order, so duplicates must be recognised
             // whatever the member order. The earlier group is the one kept, and the survivors
             // stay in their old sequence, not sorted by size.
             MakeGroup(rig, {objects[1], objects[0]});
             rig.world().RemoveDuplicateGroups();
             EXPECT_EQ(rig.world().m_Groups, (std::vector<std::shared_ptr<WorldObjectGroup>>{first, second}));
             EXPECT_TRUE(CompareGroupsBySize(second, first));
             EXPECT_FALSE(CompareGroupsBySize(first, second));
             // A group must not sort before itself; std::sort requires such a strict ordering.
             EXPECT_FALSE(CompareGroupsBySize(first, first));
         }},
        {"delete selected keyframes between anchor 4 and cursor 8, both included",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(2);
             for (const auto& object : objects)
                 for (float beat : {3.99f, 4.0f, 6.0f, 8.0f, 8.01f}) {
                     object->m_PositionTimeline.m_Timeline.SetValue(Position(beat), glm::vec3(beat), 0);
                     object->m_EulerOrientationTimeline.m_Timeline.SetValue(Position(beat), glm::vec3(beat), 0);
                     object->m_ScaleTimeline.m_Timeline.SetValue(Position(beat), glm::vec3(beat), 0);
                 }
             // Besides the creation's key at 0: 3.99 and 8.01 snap to 383/96 and 769/96.
             const auto kept = WorldEditRig::KeyBeats(objects[0]->m_PositionTimeline);
             // Five keys plus the one at 0. These two assertions guard the fixed indexes used next
             // and show that neither outer key was snapped onto 4 or 8.
             ASSERT_EQ(kept.size(), 6u);
             ASSERT_TRUE(kept[1] > 3.98f && kept[1] < 4.0f && kept[5] > 8.0f && kept[5] < 8.02f);
             // Indexes 2, 3 and 4 are beats 4, 6 and 8, the ones the command must remove.
             const std::vector<float> outside = {kept[0], kept[1], kept[5]};
             // Scale keys lie in the same span, yet the command is expected to leave them alone,
             // so the full list is kept for comparison.
             const auto scale = WorldEditRig::KeyBeats(objects[0]->m_ScaleTimeline);
             rig.Select(objects);
             // Anchor and cursor are globals outside the rig, so a test that depends on the span
             // has to set them itself.
             g_EditorAnchor = Position(4.0f);
             g_EditorCursor = Position(8.0f);
             rig.world().DeleteSelectedKeyframes();
             for (const auto& object : objects) {
                 EXPECT_EQ(WorldEditRig::KeyBeats(object->m_PositionTimeline), outside);
                 EXPECT_EQ(WorldEditRig::KeyBeats(object->m_EulerOrientationTimeline), outside);
                 EXPECT_EQ(WorldEditRig::KeyBeats(object->m_ScaleTimeline), scale);
             }
             EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "delete keyframes");
             rig.world().Undo();
             for (const auto& object : objects) {
                 EXPECT_EQ(WorldEditRig::KeyBeats(object->m_PositionTimeline), kept);
                 EXPECT_EQ(WorldEditRig::KeyBeats(object->m_EulerOrientationTimeline), kept);
             }
         }},
        {"keyframe commands change nothing without a selection",
         [](WorldEditRig& rig) {
             rig.AddMany(2);
             rig.world().InsertKeyframe();
             rig.world().DeleteSelectedKeyframes();
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             EXPECT_FALSE(rig.game().m_UnsavedEditorChanges);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps groups, history and messages from carrying over to the
        // next.
        WorldEditRig rig;
        c.run(rig);
    }
}

// Keys written to or deleted from every selected object come back on undo and
// go again on redo, not only the selected object's.
TEST(WorldGroups, KeyframeUndoCoversEverySelectedObject) {
    // With two objects, objects[1] is the last of the selection; with three it is in the middle,
    // so objects on both sides of it are covered.
    for (size_t count : {2u, 3u}) {
        SCOPED_TRACE(count);
        WorldEditRig rig;
        auto objects = rig.AddMany(count);
        Transform turned;
        // Any rotation other than identity will do: a key written with zero angles would then fail
        // the Euler check.
        turned.rotation = glm::normalize(math::Quat(0.8f, 0.0f, 0.6f, 0.0f));
        for (size_t i = 0; i < count; ++i) {
            // x differs for each object, so writing one object's position to all of them would be
            // noticed.
            turned.position = glm::vec3(static_cast<float>(i), 1.0f, 2.0f);
            objects[i]->SetTransform(turned);
            // An old key in the span, replaced by the new one.
            objects[i]->m_PositionTimeline.m_Timeline.SetValue(Position(8.0f), glm::vec3(-1.0f), 0);
        }
        rig.Select(objects, objects[1]);
        // Anchor and cursor on the same beat make a span of one point. As both ends are included,
        // the later delete still removes the key at 8.
        g_EditorCursor = g_EditorAnchor = Position(8.0f);
        // Beat 8 is exact in a float, so == is reliable. The result -100 means there is no key at
        // 8 and matches no position used here.
        auto valueAt8 = [](const WorldObject& object) {
            for (const auto& node : object.m_PositionTimeline.m_Timeline.m_Nodes)
                if (node.m_Position.value == 8.0f) return node.m_Value;
            return glm::vec3(-100.0f);
        };
        rig.world().InsertKeyframe();
        EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "insert keyframe");
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(valueAt8(*objects[i]), objects[i]->m_Transform.position) << i;
            // The orientation timeline had only its key at 0, so the insert adds a second one,
            // read below as node 1.
            EXPECT_EQ(WorldEditRig::KeyBeats(objects[i]->m_EulerOrientationTimeline), (std::vector<float>{0.0f, 8.0f}));
            const glm::vec3 euler = objects[i]->m_EulerOrientationTimeline.m_Timeline.m_Nodes[1].m_Value;
            // The timeline stores degrees while QuatToEulerXYZ gives radians, hence the factor
            // before comparing.
            EXPECT_LT(glm::length(euler - math::QuatToEulerXYZ(turned.rotation) * math::kDegreesPerRadian), 1e-3f);
        }
        rig.world().Undo();
        for (size_t i = 0; i < count; ++i) {
            // Undo has to put the overwritten value back; merely removing the new key would give
            // -100.
            EXPECT_EQ(valueAt8(*objects[i]), glm::vec3(-1.0f)) << i;
            // No orientation key existed at 8 before, so here undo must remove it.
            EXPECT_EQ(WorldEditRig::KeyBeats(objects[i]->m_EulerOrientationTimeline), std::vector<float>{0.0f}) << i;
        }
        rig.world().Redo();
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(valueAt8(*objects[i]), objects[i]->m_Transform.position) << i;

        // The key at 8 already holds this position after the redo, but the command still gets its
        // own history entry.
        rig.world().InsertPositionKeyframe();
        EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "insert position keyframe");
        rig.world().DeleteSelectedKeyframes();
        for (const auto& object : objects) EXPECT_EQ(valueAt8(*object), glm::vec3(-100.0f));
        // One undo takes back only the delete, so the keys return with the inserted position, not
        // the old -1.
        rig.world().Undo();
        for (const auto& object : objects) EXPECT_EQ(valueAt8(*object), object->m_Transform.position);
    }
}

// A group and its members hold each other; an editor that goes (the game's
// end) frees both.
TEST(WorldGroups, AGoneEditorFreesItsGroupsAndTheirMembers) {
    // Weak pointers declared outside the block can observe both objects after the rig is gone
    // without keeping them alive.
    std::weak_ptr<WorldObject> member;
    std::weak_ptr<WorldObjectGroup> group;
    {
        WorldEditRig rig;
        const auto objects = rig.AddMany(2);
        // The returned shared_ptr is dropped at once and the objects vector dies with the block,
        // so after it only the group and its members could still hold each other. Reference counts
        // alone never free such a cycle; the editor's teardown has to break it.
        group = MakeGroup(rig, objects);
        member = objects[0];
    }
    EXPECT_TRUE(group.expired());
    EXPECT_TRUE(member.expired());
}
