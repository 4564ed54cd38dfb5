// The world editor's undoable commands: insert, delete, remove doubles,
// transform and track properties, with the selection they restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editors/WorldEditRig.h"
#include "editors/worldcommands/DeleteObjectCommand.h"
#include "editors/worldcommands/EditSetPieceCommand.h"
#include "editors/worldcommands/InsertNewObjectCommand.h"
#include "editors/worldcommands/RemoveDoublesCommand.h"
#include "editors/worldcommands/TransformObjectCommand.h"

namespace {

// Yields bare addresses so that a case can compare them with rig.List() by identity and order, not
// by equal contents. The pointers own nothing: the caller has to keep the shared pointers alive
// for as long as it uses the result.
std::vector<WorldObject*> Raw(const std::vector<std::shared_ptr<WorldObject>>& objects) {
    std::vector<WorldObject*> raw;
    for (const auto& object : objects) raw.push_back(object.get());
    return raw;
}

// Moves the selected objects as a gizmo drag does (committed poses stay), then
// files the move.
void Move(WorldEditRig& rig, const glm::vec3& by) {
    // The selection holds weak entries, so each is locked first and an object that has died is
    // skipped.
    for (const auto& entry : rig.world().m_Selection)
        if (auto object = entry.lock()) {
            Transform pose = object->m_Transform;
            pose.position += by;
            object->SetTransform(pose);
        }
    // The command is built after the poses have changed, so the pose to go back to has to come
    // from m_CommittedTransform; m_Transform already holds the new one.
    rig.world().ExecuteCommand(std::make_unique<TransformObjectCommand>(&rig.world(), "translate"));
}

}  // namespace

// Each row is a self-contained script run against its own rig. A failed ASSERT inside a row
// returns from that lambda alone, so the rows after it still run.
TEST(WorldCommands, CommandsTable) {
    struct Case {
        const char* what;
        std::function<void(WorldEditRig&)> run;
    };
    const Case cases[] = {
        {"delete, undo, redo, undo: each deleted object once at its old index",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(5);
             const auto all = Raw(objects);
             rig.Select({objects[1], objects[3]});
             rig.world().ExecuteCommand(std::make_unique<DeleteObjectCommand>(&rig.world()));
             EXPECT_EQ(rig.List(), (std::vector<WorldObject*>{all[0], all[2], all[4]}));
             EXPECT_TRUE(rig.world().m_Selection.empty());
             EXPECT_FALSE(rig.world().GetSelectedObject());
             rig.world().Undo();
             EXPECT_EQ(rig.List(), all);
             EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{all[1], all[3]}));
             // The second round shows that a redone delete can be undone again. If the undo put an
             // object back twice, the list would hold more than the five expected entries.
             rig.world().Redo();
             EXPECT_EQ(rig.List(), (std::vector<WorldObject*>{all[0], all[2], all[4]}));
             rig.world().Undo();
             EXPECT_EQ(rig.List(), all);
         }},
        {"deleting indices 2 and 5 of 7, then undo, gives the old order",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(7);
             // Selected in descending order on purpose. The delete leaves 0 1 3 4 6; putting 2
             // back at index 2 and then 5 at index 5 restores the order, while putting 5 back
             // first would end in 0 1 2 3 4 6 5.
             rig.Select({objects[5], objects[2]});
             rig.world().ExecuteCommand(std::make_unique<DeleteObjectCommand>(&rig.world()));
             EXPECT_EQ(rig.List().size(), 5u);
             rig.world().Undo();
             EXPECT_EQ(rig.List(), Raw(objects));
         }},
        {"an empty or expired selection deletes nothing",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             {
                 // Not added to the world's list, and its shared pointer ends with this block, so
                 // the delete command meets a selection entry that no longer locks.
                 auto gone = CreateWorldObject(rig.crate, Transform{}, false);
                 rig.Select({gone});
             }
             rig.world().ExecuteCommand(std::make_unique<DeleteObjectCommand>(&rig.world()));
             EXPECT_EQ(rig.List(), Raw(objects));
         }},
        {"three equal free objects: the first two go, reported",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             for (auto& object : objects) object->SetTransform(objects[0]->m_Transform);
             auto other = rig.Add(rig.barrel);
             rig.Messages();
             rig.world().ExecuteCommand(std::make_unique<RemoveDoublesCommand>(&rig.world()));
             // The last of a group of equals survives: the first has equals after it, the second
             // still has the third, and the third has none. The barrel shows that an object with
             // no double is left alone.
             EXPECT_EQ(rig.List(), (std::vector<WorldObject*>{objects[2].get(), other.get()}));
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "removing 2 duplicates.\n"));
             EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "remove doubles");
             rig.world().Undo();
             EXPECT_EQ(rig.List(), (std::vector<WorldObject*>{objects[0].get(), objects[1].get(), objects[2].get(),
                                                              other.get()}));
         }},
        {"the later of two on the track: no pair; the earlier alone on it: removed",
         [](WorldEditRig& rig) {
             auto a = rig.Add(rig.crate);
             auto b = rig.Add(rig.crate);
             // The rule is lopsided, so both ways round are run. With the flag on the later object
             // the pair doesn't count; with it on the earlier one the pair does, and the earlier
             // goes. The first run removes nothing, which lets the second reuse the same two
             // objects.
             b->onTrack = true;
             rig.world().ExecuteCommand(std::make_unique<RemoveDoublesCommand>(&rig.world()));
             EXPECT_EQ(rig.List().size(), 2u);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "removing 0 duplicates.\n"));
             b->onTrack = false;
             a->onTrack = true;
             rig.world().ExecuteCommand(std::make_unique<RemoveDoublesCommand>(&rig.world()));
             EXPECT_EQ(rig.List(), std::vector<WorldObject*>{b.get()});
         }},
        {"a quaternion and its negation differ; within 0.001 is equal",
         [](WorldEditRig& rig) {
             auto a = rig.Add(rig.crate);
             auto b = rig.Add(rig.crate);
             auto c = rig.Add(rig.crate);
             Transform turned;
             // The squares 0.64 and 0.36 already add up to 1, so normalising changes next to
             // nothing.
             turned.rotation = glm::normalize(math::Quat(0.8f, 0.6f, 0.0f, 0.0f));
             a->SetTransform(turned);
             // The negated quaternion describes the same rotation, but its components are far
             // apart: 0.8 against -0.8 differs by 1.6. The first object is therefore expected to
             // stay, although it looks the same on screen.
             turned.rotation = -turned.rotation;
             b->SetTransform(turned);
             // The shift of 0.0009 is just under the 0.001 tolerance, so the second and third
             // objects still pair up and the earlier of them goes.
             turned.position.x += 0.0009f;
             c->SetTransform(turned);
             rig.world().ExecuteCommand(std::make_unique<RemoveDoublesCommand>(&rig.world()));
             EXPECT_EQ(rig.List(), (std::vector<WorldObject*>{a.get(), c.get()}));
         }},
        {"a transform undo moves the pose, never the keys",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.crate, glm::vec3(1.0f, 2.0f, 3.0f));
             object->m_PositionTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec3(0.0f), 0);
             object->m_PositionTimeline.m_Timeline.SetValue(Position(4.0f), glm::vec3(0.0f, 0.0f, 40.0f), 0);
             // A copy, not a reference, so the comparison at the end is with the keys as they were
             // before the move.
             const auto keys = object->m_PositionTimeline.m_Timeline.m_Nodes;
             rig.Select({object});
             Move(rig, glm::vec3(5.0f, 0.0f, 0.0f));
             EXPECT_EQ(object->m_Transform.position, glm::vec3(6.0f, 2.0f, 3.0f));
             rig.world().Undo();
             EXPECT_EQ(object->m_Transform.position, glm::vec3(1.0f, 2.0f, 3.0f));
             EXPECT_EQ(object->m_CommittedTransform.position, glm::vec3(1.0f, 2.0f, 3.0f));
             // The sphere has to follow the pose back as well. Adding the position to the model's
             // centre is enough here because the object isn't rotated.
             EXPECT_EQ(object->m_BoundingSphere.centre, rig.crate->m_BoundingSphere.centre + glm::vec3(1.0f, 2.0f, 3.0f));
             // Stops the case on a size mismatch, since the loop below indexes both containers by
             // the size of the old one.
             ASSERT_EQ(object->m_PositionTimeline.m_Timeline.m_Nodes.size(), keys.size());
             for (size_t i = 0; i < keys.size(); ++i)
                 EXPECT_EQ(object->m_PositionTimeline.m_Timeline.m_Nodes[i].m_Value, keys[i].m_Value);
             rig.world().Redo();
             EXPECT_EQ(object->m_Transform.position, glm::vec3(6.0f, 2.0f, 3.0f));
         }},
        {"undo of an insert removes exactly it and reselects the former selection",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             // The second argument names the object that GetSelectedObject returns, apart from the
             // rest of the selection. An insert selects the new object, so its undo has both to
             // put back.
             rig.Select({objects[0], objects[2]}, objects[2]);
             g_EditorCursor = Position(2.0f);
             rig.world().ExecuteCommand(std::make_unique<InsertNewObjectCommand>(&rig.world()));
             EXPECT_EQ(rig.List().size(), 4u);
             EXPECT_EQ(rig.world().m_UndoHistory.back()->m_Name, "insert new object");
             rig.world().Undo();
             EXPECT_EQ(rig.List(), Raw(objects));
             EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{objects[0].get(), objects[2].get()}));
             EXPECT_EQ(rig.world().GetSelectedObject(), objects[2]);
         }},
        {"insert, move, undo twice, redo twice: the listed object ends moved",
         [](WorldEditRig& rig) {
             rig.world().ExecuteCommand(std::make_unique<InsertNewObjectCommand>(&rig.world()));
             // Holding the shared pointer keeps the object alive while it is out of the list, so
             // the address check after the redo can't be met by a new object at a reused address.
             const auto inserted = rig.world().GetSelectedObject();
             ASSERT_TRUE(inserted);
             const glm::vec3 start = inserted->m_Transform.position;
             Move(rig, glm::vec3(0.0f, 7.0f, 0.0f));
             rig.world().Undo();
             rig.world().Undo();
             EXPECT_TRUE(rig.List().empty());
             // Redo runs in the order of the edits: the insert, then the move. If the insert built
             // a fresh object, the move would act on the old one and the listed object would still
             // be at its start position.
             rig.world().Redo();
             rig.world().Redo();
             ASSERT_EQ(rig.List().size(), 1u);
             EXPECT_EQ(rig.List()[0], inserted.get()) << "a redo puts the same object back";
             EXPECT_EQ(rig.List()[0]->m_Transform.position, start + glm::vec3(0.0f, 7.0f, 0.0f));
         }},
        {"a track-property edit without a selected object does nothing",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.crate);
             auto command = std::make_unique<EditSetPieceCommand>(&rig.world(), "repeat");
             // Both values differ from the object's 1 and false, so a write that reached it
             // without a selection would show.
             command->m_After.repeat = 9;
             command->m_After.flipped = true;
             rig.world().ExecuteCommand(std::move(command));
             EXPECT_EQ(object->repeat, 1);
             EXPECT_FALSE(object->flipped);
             rig.world().Undo();
             EXPECT_EQ(object->repeat, 1);
         }},
    };
    // A new rig for each row keeps objects, selection and history from leaking into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldEditRig rig;
        c.run(rig);
    }
}

// Undo and redo of the commands that change selected objects first put back
// the selection the command was made with, whatever is selected meanwhile.
TEST(WorldCommands, UndoAndRedoRestoreTheSelectionFirst) {
    struct Case {
        const char* what;
        std::function<void(WorldEditRig&)> edit;
    };
    const Case cases[] = {
        {"transform", [](WorldEditRig& rig) { Move(rig, glm::vec3(1.0f)); }},
        {"track property",
         [](WorldEditRig& rig) {
             // The order matters: the command is made while repeat still has its old value, and
             // RecordAfter runs once it is 3. Move does the reverse and files its command last.
             auto command = std::make_unique<EditSetPieceCommand>(&rig.world(), "repeat");
             rig.world().GetSelectedObject()->repeat = 3;
             command->RecordAfter();
             rig.world().ExecuteCommand(std::move(command));
         }},
        {"group", [](WorldEditRig& rig) { rig.world().GroupSelected(); }},
        {"keyframe", [](WorldEditRig& rig) { rig.world().InsertKeyframe(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldEditRig rig;
        auto objects = rig.AddMany(4);
        rig.Select({objects[1], objects[3]}, objects[3]);
        c.edit(rig);
        // With exactly one entry in the history, the single Undo and Redo below are sure to
        // concern this edit.
        ASSERT_EQ(rig.world().HistorySize(), 1u);
        for (int step = 0; step < 2; ++step) {
            // Selects another object before each step, so that the redo can't pass on the
            // selection the undo left behind.
            rig.Select({objects[0]});
            if (step == 0)
                rig.world().Undo();
            else
                rig.world().Redo();
            EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{objects[1].get(), objects[3].get()})) << step;
            EXPECT_EQ(rig.world().GetSelectedObject(), objects[3]) << step;
            // The timeline pointers must follow the selection too. One left from the interim
            // selection would point into objects[0], and later key edits through it would change
            // the wrong object.
            EXPECT_EQ(rig.world().m_ParameterTimelines[0], &objects[3]->m_PositionTimeline) << step;
        }
    }
}
