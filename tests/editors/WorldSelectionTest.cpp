// The world editor's selection and its operations on the selected objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editors/Manipulator.h"
#include "editors/WorldEditRig.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "ui/AskYesNo.h"
#include "world/SetPieces.h"

namespace {

// An on-track object whose span is set by its fields, not by a rebuild.
std::shared_ptr<WorldObject> OnTrackAt(WorldEditRig& rig, WorldObjectType* type, float trackPosition, int repeat = 1,
                                       float interval = 1.0f) {
    auto object = rig.Add(type);
    object->onTrack = true;
    object->trackPosition = trackPosition;
    object->repeat = repeat;
    object->repeatBeatInterval = interval;
    return object;
}

}  // namespace

TEST(WorldSelection, SelectionTable) {
    struct Case {
        const char* what;
        std::function<void(WorldEditRig&)> run;
    };
    const Case cases[] = {
        {"select all on an empty world",
         [](WorldEditRig& rig) {
             rig.world().SelectAll();
             EXPECT_TRUE(rig.world().m_Selection.empty());
             EXPECT_FALSE(rig.world().GetSelectedObject());
             EXPECT_EQ(rig.ColumnKeys(), WorldEditRig::WorldKeys());
         }},
        {"select all keeps a live selected object that is not first",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(3);
             rig.Select({objects[2]});
             rig.world().SelectAll();
             EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{objects[0].get(), objects[1].get(), objects[2].get()}));
             EXPECT_EQ(rig.world().GetSelectedObject(), objects[2]);
         }},
        {"select all with an expired selected object takes the first",
         [](WorldEditRig& rig) {
             auto objects = rig.AddMany(2);
             {
                 auto gone = CreateWorldObject(rig.crate, Transform{}, false);
                 rig.Select({gone});
             }
             rig.world().SelectAll();
             EXPECT_EQ(rig.world().GetSelectedObject(), objects[0]);
             EXPECT_FALSE(rig.world().IsObjectSelected(nullptr));
             EXPECT_TRUE(rig.world().IsObjectSelected(objects[1].get()));
         }},
        {"a selected object lists its own timelines, one colour per material",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.crate, glm::vec3(3.0f, 4.0f, 5.0f));
             rig.Select({object});
             ASSERT_EQ(rig.world().m_ParameterTimelines.size(), 6u);
             EXPECT_EQ(rig.world().m_ParameterTimelines[0], &object->m_PositionTimeline);
             EXPECT_EQ(rig.world().m_ParameterTimelines[1], &object->m_EulerOrientationTimeline);
             EXPECT_EQ(rig.world().m_ParameterTimelines[2], &object->m_ScaleTimeline);
             EXPECT_EQ(rig.world().m_ParameterTimelines[3], &object->m_OnTrackOffsetTimeline);
             EXPECT_EQ(rig.world().m_ParameterTimelines[4], &object->m_Materials[0]->m_ColorTimeline);
             EXPECT_EQ(rig.world().m_ParameterTimelines[5], &object->m_Materials[1]->m_ColorTimeline);
             EXPECT_EQ(rig.world().m_Manipulator->DrawPosition(), glm::vec3(3.0f, 4.0f, 5.0f));
         }},
        {"select all of the same type",
         [](WorldEditRig& rig) {
             auto a = rig.Add(rig.crate);
             rig.Add(rig.barrel);
             auto c = rig.Add(rig.crate);
             rig.Select({c});
             rig.world().SelectAllOfSameType();
             EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{a.get(), c.get()}));
         }},
        {"on-track object under the cursor cycles through three, then none",
         [](WorldEditRig& rig) {
             auto a = OnTrackAt(rig, rig.barrel, 2.0f, 3);
             rig.Add(rig.barrel);
             auto b = OnTrackAt(rig, rig.barrel, 4.0f);
             auto c = OnTrackAt(rig, rig.barrel, 0.0f, 5);
             OnTrackAt(rig, rig.barrel, 5.0f);
             g_EditorCursor = Position(4.0f);
             std::vector<WorldObject*> chosen;
             for (int i = 0; i < 5; ++i) {
                 rig.world().SelectOnTrackObjectUnderCursor();
                 chosen.push_back(rig.world().GetSelectedObject().get());
                 EXPECT_EQ(rig.world().m_Selection.size(), chosen.back() ? 1u : 0u);
             }
             EXPECT_EQ(chosen, (std::vector<WorldObject*>{a.get(), b.get(), c.get(), nullptr, a.get()}));
         }},
        {"ending with none shows the world parameters",
         [](WorldEditRig& rig) {
             auto a = OnTrackAt(rig, rig.barrel, 4.0f);
             rig.Select({a});
             g_EditorCursor = Position(4.0f);
             rig.world().SelectOnTrackObjectUnderCursor();
             EXPECT_FALSE(rig.world().GetSelectedObject());
             EXPECT_EQ(rig.ColumnKeys(), WorldEditRig::WorldKeys());
         }},
        {"a stretching piece of repeat 1 covers one interval, another only its start",
         [](WorldEditRig& rig) {
             rig.crate->StretchOverTrack = true;
             auto stretched = OnTrackAt(rig, rig.crate, 4.0f, 1, 2.0f);
             auto single = OnTrackAt(rig, rig.barrel, 8.0f, 1, 2.0f);
             struct At {
                 float beat;
                 WorldObject* object;
             };
             for (const At& at : {At{4.0f, stretched.get()}, At{6.0f, stretched.get()}, At{6.5f, nullptr},
                                  At{8.0f, single.get()}, At{8.5f, nullptr}, At{3.5f, nullptr}}) {
                 rig.Select({});
                 g_EditorCursor = Position(at.beat);
                 rig.world().SelectOnTrackObjectUnderCursor();
                 EXPECT_EQ(rig.world().GetSelectedObject().get(), at.object) << at.beat;
             }
         }},
        {"a selected object that is no candidate gives the first candidate",
         [](WorldEditRig& rig) {
             auto a = OnTrackAt(rig, rig.barrel, 4.0f);
             OnTrackAt(rig, rig.barrel, 4.0f);
             auto away = OnTrackAt(rig, rig.barrel, 20.0f);
             rig.Select({away});
             g_EditorCursor = Position(4.0f);
             rig.world().SelectOnTrackObjectUnderCursor();
             EXPECT_EQ(rig.world().GetSelectedObject(), a);
         }},
        {"the parameter editor's mode selects no objects",
         [](WorldEditRig& rig) {
             rig.AddMany(2);
             rig.world().m_EditorMode = 1;
             rig.world().SelectAll();
             rig.world().SelectOnTrackObjectUnderCursor();
             EXPECT_TRUE(rig.world().m_Selection.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldEditRig rig;
        c.run(rig);
    }
}

TEST(WorldSelection, ObjectOperationsTable) {
    struct Case {
        const char* what;
        std::function<void(WorldEditRig&)> run;
    };
    const Case cases[] = {
        {"insert: the track point of the cursor's beat, the identity rotation, selected",
         [](WorldEditRig& rig) {
             auto before = rig.Add(rig.barrel);
             rig.Select({before});
             auto object = rig.world().InsertObject(Position(6.0f), 0);
             ASSERT_TRUE(object);
             Track& track = *rig.game().m_Track;
             math::Vec3 point;
             math::Quat rotation;
             track.FrameAt(track.SongPositionToParam(6.0, rig.m_Song), point, rotation);
             EXPECT_LT(glm::length(object->m_Transform.position - point), 1e-4f);
             EXPECT_GT(point.z, 1.0f) << "beat 6 lies down the track";
             EXPECT_EQ(object->m_Transform.rotation, math::IdentityQuat());
             EXPECT_EQ(object->m_Type, rig.crate);
             EXPECT_EQ(rig.List().back(), object.get());
             EXPECT_EQ(rig.world().GetSelectedObject(), object);
             EXPECT_EQ(rig.Selection(), std::vector<WorldObject*>{object.get()});
             EXPECT_EQ(object->m_Materials[1]->m_ColorTimeline.m_DisplayName, "Crate model 1 Color");
             EXPECT_FALSE(object->onTrack);
             EXPECT_TRUE(rig.world().m_RefreshMaterialMenu);
         }},
        {"insert: a track piece goes on the track at the cursor",
         [](WorldEditRig& rig) {
             rig.barrel->AttachToTrack = true;
             g_EditorCursor = Position(3.0f);
             auto object = rig.world().InsertObject(Position(3.0f), 1);
             ASSERT_TRUE(object);
             EXPECT_TRUE(object->onTrack);
             EXPECT_EQ(object->trackPosition, 3.0f);
             EXPECT_FALSE(object->m_Placements.empty());
         }},
        {"insert: off the track while the song generates its track model",
         [](WorldEditRig& rig) {
             rig.crate->StretchOverTrack = true;
             rig.m_Entry.m_TrackModelAutogen = true;
             auto object = rig.world().InsertObject(Position(3.0f), 0);
             ASSERT_TRUE(object);
             EXPECT_FALSE(object->onTrack);
         }},
        {"toggle use transform: refused on a flipped object",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.barrel);
             object->flipped = true;
             rig.Select({object});
             rig.world().ToggleUseTransform();
             EXPECT_FALSE(object->useTransformWhileOnTrack);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "currently doesn't work with flipped or mirrored objects"));
             EXPECT_EQ(rig.world().HistorySize(), 0u);
         }},
        {"toggle use transform: a centred, unflipped object, undone and redone",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.barrel);
             object->centered = true;
             rig.Select({object});
             rig.world().ToggleUseTransform();
             EXPECT_TRUE(object->useTransformWhileOnTrack);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "use transform\n"));
             ASSERT_EQ(rig.world().HistorySize(), 1u);
             EXPECT_EQ(rig.world().m_UndoHistory[0]->m_Name, "use transform");
             rig.Select({});
             rig.world().Undo();
             EXPECT_FALSE(object->useTransformWhileOnTrack);
             EXPECT_EQ(rig.world().GetSelectedObject(), object) << "undo selects what it changes";
             rig.world().Redo();
             EXPECT_TRUE(object->useTransformWhileOnTrack);
         }},
        {"toggle use transform: refused while the track model is generated",
         [](WorldEditRig& rig) {
             auto object = rig.Add(rig.barrel);
             rig.Select({object});
             rig.m_Entry.m_TrackModelAutogen = true;
             rig.world().ToggleUseTransform();
             EXPECT_FALSE(object->useTransformWhileOnTrack);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "Track model autogeneration is enabled."));
         }},
        {"colour: every selected object's materials of the same model name",
         [](WorldEditRig& rig) {
             // A third type that shares the crate's second model name.
             WorldObjectType* shed = WorldFixture::AddType("Shed", "", 2);
             shed->m_SetPieceModels[0].name = "Crate model 1";
             auto a = rig.Add(rig.crate);
             auto b = rig.Add(shed);
             auto unselected = rig.Add(rig.crate);
             a->m_MaterialIndex = 1;
             // b's matching colour is animated: the key goes to the cursor.
             b->m_Materials[0]->m_ColorTimeline.m_Timeline.SetValue(Position(2.0f), glm::vec4(0.5f), 0);
             rig.Select({a, b}, a);
             g_EditorCursor = Position(6.0f);
             const glm::vec4 red(1, 0, 0, 1);
             rig.world().ApplyColorToSelection(red);
             auto keys = [](const WorldObject& o, size_t m) { return o.m_Materials[m]->m_ColorTimeline.m_Timeline.m_Nodes; };
             ASSERT_EQ(keys(*a, 1).size(), 1u);
             EXPECT_EQ(keys(*a, 1)[0].m_Position.value, 0.0f);
             EXPECT_EQ(keys(*a, 1)[0].m_Value, red);
             EXPECT_NE(keys(*a, 0)[0].m_Value, red);
             ASSERT_EQ(keys(*b, 0).size(), 3u);
             EXPECT_EQ(keys(*b, 0)[2].m_Position.value, 6.0f);
             EXPECT_EQ(keys(*b, 0)[2].m_Value, red);
             EXPECT_NE(keys(*unselected, 1)[0].m_Value, red);
             EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
             EXPECT_EQ(rig.world().HistorySize(), 0u) << "not undoable";
         }},
        {"colour: a material index out of range changes nothing",
         [](WorldEditRig& rig) {
             auto a = rig.Add(rig.crate);
             a->m_MaterialIndex = 2;
             rig.Select({a});
             rig.world().ApplyColorToSelection(glm::vec4(1, 0, 0, 1));
             for (const auto& material : a->m_Materials)
                 EXPECT_NE(material->m_ColorTimeline.m_Timeline.m_Nodes[0].m_Value, glm::vec4(1, 0, 0, 1));
             EXPECT_FALSE(rig.game().m_UnsavedEditorChanges);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorldEditRig rig;
        c.run(rig);
    }
}

// "yes" and "Y" confirm the track model question; other answers and a
// cancelled prompt change nothing and post nothing.
TEST(WorldSelection, TrackModelQuestionAnswers) {
    struct Answer {
        const char* text;
        bool confirmed;
        bool on;
    };
    for (const Answer& answer : {Answer{"yes", true, true}, Answer{"Y", true, true}, Answer{"ye", true, false},
                                 Answer{"yes", false, false}, Answer{"", true, false}}) {
        SCOPED_TRACE(std::string(answer.text) + (answer.confirmed ? " confirmed" : " cancelled"));
        WorldEditRig rig;
        rig.world().ConfirmTrackModelAutogeneration(answer.text, answer.confirmed);
        EXPECT_EQ(rig.m_Entry.m_TrackModelAutogen, answer.on);
        EXPECT_EQ(rig.m_Entry.m_GameVersion, answer.on ? 2 : 1);
        EXPECT_EQ(rig.game().m_UnsavedEditorChanges, answer.on);
        const auto messages = rig.Messages();
        EXPECT_EQ(WorldEditRig::Has(messages, "track model autogen enabled\n"), answer.on);
        if (!answer.on) {
            EXPECT_TRUE(messages.empty());
        }
    }
}

// The colour edit and the track model switch are no commands, yet quitting
// asks about them like any edit.
TEST(WorldSelection, UncommandedEditsMakeQuitAsk) {
    for (int edit = 0; edit < 2; ++edit) {
        SCOPED_TRACE(edit == 0 ? "colour" : "track model");
        WorldEditRig rig;
        rig.game().m_YesNoDialog = std::make_unique<AskYesNo>();
        auto object = rig.Add(rig.crate);
        rig.Select({object});
        if (edit == 0)
            rig.world().ApplyColorToSelection(glm::vec4(0, 1, 0, 1));
        else
            rig.world().ConfirmTrackModelAutogeneration("Y", true);
        rig.game().RequestQuit(false);
        ASSERT_TRUE(rig.game().m_YesNoDialog->IsOpen());
        EXPECT_EQ(rig.game().m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
        EXPECT_FALSE(rig.game().m_QuitGame);
    }
}

// Insert New Object with no set piece at its index inserts and files nothing.
TEST(WorldSelection, InsertWithAnIndexOutsideTheSetPieces) {
    struct Case {
        const char* what;
        int index;
        // 0: nothing unloaded; 1: every set piece; 2: another track's pieces, as a song load drops them.
        int unload;
    };
    for (const Case& c : {Case{"empty list", 0, 1}, Case{"shrunken list", 2, 2}, Case{"negative", -1, 0}}) {
        SCOPED_TRACE(c.what);
        WorldEditRig rig;
        WorldFixture::AddType("Track Piece", "OtherTrack", 1);
        if (c.unload == 1) UnloadSetPieces(false, "");
        if (c.unload == 2) UnloadSetPieces(true, "");
        rig.world().m_SetPieceIndex = c.index;
        testsupport::LogCapture log;
        rig.world().InsertNewObject();
        EXPECT_EQ(rig.world().InsertObject(Position(0.0f), c.index), nullptr);
        EXPECT_TRUE(rig.List().empty());
        EXPECT_EQ(rig.world().HistorySize(), 0u);
        EXPECT_FALSE(rig.game().m_UnsavedEditorChanges);
        EXPECT_NE(log.Text().find("world editor: no set piece at index " + std::to_string(c.index)), std::string::npos);
    }
    WorldEditRig rig;
    rig.world().m_SetPieceIndex = 1;
    rig.world().InsertNewObject();
    ASSERT_EQ(rig.List().size(), 1u);
    EXPECT_EQ(rig.List()[0]->m_Type, rig.barrel);
    EXPECT_EQ(rig.world().HistorySize(), 1u);
}
