// The world editor's eight menus: their rows and shortcuts, the commands behind
// them with their refusals and messages, and the lists rebuilt from the world.
#include <gtest/gtest.h>

#include <SFML/Window/Keyboard.hpp>

#include <functional>
#include <string>
#include <vector>

#include "editors/Manipulator.h"
#include "editors/WorldEditRig.h"
#include "platform/Clipboard.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "ui/RecordingNarrator.h"
#include "world/BookmarkedColors.h"
#include "world/SetPieces.h"

namespace {

using K = sf::Keyboard;

// The flags come in the order shift, ctrl, alt, so MenuKey(K::C, true, true) is Ctrl+Shift+C. A
// key of -1 stands for a row without a shortcut.
KeyBinding MenuKey(int key, bool shift = false, bool ctrl = false, bool alt = false) {
    return KeyBinding{key, shift, ctrl, alt};
}

// The world edit rig with a recording narrator, narration on and an in-process clipboard.
class MenuRig : public WorldEditRig {
public:
    // The base rig is complete before this body runs, so game() can be used here. The yes/no
    // dialog is made by hand because the quit test needs one to open.
    MenuRig() {
        game().m_Narration = 1;
        game().m_YesNoDialog = std::make_unique<AskYesNo>();
        platform::SetClipboardBackend(&clipboard);
    }
    // The backend is a pointer to this rig's own clipboard member, so it is withdrawn before that
    // member is destroyed.
    ~MenuRig() { platform::SetClipboardBackend(nullptr); }

    // Looks at the first item with exactly this label and stops there. The result is null both
    // when no item matches and when the match is not a MenuCommand, so callers that expect a row
    // check or dereference it at once.
    MenuCommand* Row(Menu* menu, const std::string& label) {
        for (MenuItem* item : menu->m_Items)
            if (item->m_Text == label) return dynamic_cast<MenuCommand*>(item);
        return nullptr;
    }
    // Runs the row of that label in any of the world editor's menus.
    void Run(const std::string& label) {
        // Menus are searched in bar order and the first command of that label runs, so a label
        // used in two menus would reach only the earlier one. FAIL returns from this helper alone:
        // the test is marked failed but goes on with its next statement.
        for (Menu* menu : world().BarMenus())
            if (MenuCommand* row = Row(menu, label)) return row->Run();
        FAIL() << "no row " << label;
    }
    std::vector<std::string> Labels(Menu* menu) {
        std::vector<std::string> labels;
        for (MenuItem* item : menu->m_Items) labels.push_back(item->m_Text);
        return labels;
    }
    // Ends the open prompt as if the user had typed the text and confirmed or cancelled. The
    // callback is copied and the prompt closed before the call, so a callback that opens the
    // prompt again or replaces m_OnResult neither has its work undone nor destroys the function
    // being run.
    void Answer(const std::string& text, bool confirmed) {
        GetTextFromUser& prompt = *world().m_ValuePrompt;
        ASSERT_TRUE(prompt.IsOpen());
        auto callback = prompt.m_OnResult;
        prompt.m_Open = false;
        callback(text, confirmed);
    }
    // Gives every text requested from the narrator since the rig was made, oldest first. Tests
    // therefore take back() for the latest line, which is how they read the name of an undone
    // command.
    std::vector<std::string> Spoken() {
        std::vector<std::string> texts;
        for (const auto& request : narrator.requests) texts.push_back(request.text);
        return texts;
    }
    int Channel(int i) { return world().m_ColorChannelItems[i]->m_Value; }
    // The order is red, green, blue, alpha, each from 0 to 255, the same order as the rows in the
    // colour menu.
    std::vector<int> Channels() { return {Channel(0), Channel(1), Channel(2), Channel(3)}; }
    // A selected object on the track at a beat.
    std::shared_ptr<WorldObject> OnTrack(float trackPosition, int repeat = 1, float interval = 1.0f) {
        auto object = Add(barrel);
        object->onTrack = true;
        object->trackPosition = trackPosition;
        object->repeat = repeat;
        object->repeatBeatInterval = interval;
        Select({object});
        return object;
    }

    RecordingNarrator narrator;
    platform::MemoryClipboard clipboard;
};

// A material set piece: listed with the materials, not with the set pieces.
WorldObjectType* AddMaterialType(const std::string& name) {
    WorldObjectType* type = WorldFixture::AddType(name, "", 2);
    // The one lock covers the search and both list changes, so no other holder of the mutex sees
    // the type in both lists or in neither.
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    type->IsMaterial = true;
    auto it = std::find_if(g_SetPieceTypes.begin(), g_SetPieceTypes.end(),
                           [type](const auto& entry) { return entry.get() == type; });
    // The shared pointer is copied into the material list before the old entry is erased, so the
    // type never loses its last owner. The search must have succeeded, which holds because AddType
    // has just registered the type; the returned raw pointer owns nothing.
    g_MaterialSetPieceTypes.push_back(*it);
    g_SetPieceTypes.erase(it);
    return type;
}

}  // namespace

TEST(WorldEditorMenus, RowsAndShortcutsInMenuOrder) {
    MenuRig rig;
    struct Row {
        const char* label;
        KeyBinding key;
    };
    // Rows with this binding are compared like the others, so giving one of them a shortcut makes
    // the test fail.
    const KeyBinding none = MenuKey(-1);
    const std::vector<Row> edit = {
        {"Insert New Object", MenuKey(K::Return)},
        {"Copy", MenuKey(K::C, false, true)},
        {"Paste", MenuKey(K::V, false, true)},
        {"Save Snippet", MenuKey(K::C, true, true)},
        {"Translate Mode", MenuKey(K::G)},
        {"Rotate Mode", MenuKey(K::R)},
        {"Reset Orientation", MenuKey(K::O)},
        {"Delete Selected Object", MenuKey(K::Delete)},
        {"Select All", MenuKey(K::A, false, true)},
        {"Select All Of Same Type", MenuKey(K::A, false, true, true)},
        {"Select None", MenuKey(K::A, true, true)},
        {"Select On-Track Object Under Cursor", MenuKey(K::A)},
        {"Go To Selected Object", MenuKey(K::Period)},
        {"Toggle Water", none},
        {"Toggle Snap To Grid", MenuKey(K::S)},
        {"Remove Duplicate Objects", none},
        {"Undo", MenuKey(K::Z, false, true)},
        {"Redo", MenuKey(K::Y, false, true)},
    };
    const std::vector<Row> groups = {{"Group Selected Objects", MenuKey(K::G, true, true)},
                                     {"Add Objects To Group", none},
                                     {"Ungroup Selected Objects", MenuKey(K::U, false, true)}};
    const std::vector<Row> track = {
        {"Toggle On Track", MenuKey(K::T)},
        {"Toggle Use Transform While On Track", none},
        {"Flip Horizontally", MenuKey(K::F)},
        {"Flip Vertically", MenuKey(K::F, false, true)},
        {"Mirror Horizontally", MenuKey(K::M)},
        {"Mirror Vertically", MenuKey(K::M, false, true)},
        {"Move Up Track", MenuKey(K::J)},
        {"Move Down Track", MenuKey(K::K)},
        {"Move Up Track Fine", MenuKey(K::J, false, true)},
        {"Move Down Track Fine", MenuKey(K::K, false, true)},
        {"Repeat Count Increase", MenuKey(K::Equal)},
        {"Repeat Count Decrease", MenuKey(K::Hyphen)},
        {"Repeat Count To Cursor", MenuKey(K::R, true)},
        {"Repeat Spacing Increase", MenuKey(K::Equal, true)},
        {"Repeat Spacing Decrease", MenuKey(K::Hyphen, true)},
        {"Insert Position/Orientation Keyframe", MenuKey(K::I)},
        {"Insert Position Keyframe", none},
        {"Delete Selected Keyframes", none},
    };
    // Compares a menu with its table row by row, leaving out the first `first` items. The size
    // check comes first, so an added or missing row is reported before any index can run past the
    // end. Shortcuts are compared whole, modifiers included.
    auto check = [](Menu* menu, const std::vector<Row>& rows, size_t first) {
        ASSERT_EQ(menu->m_Items.size(), rows.size() + first);
        for (size_t i = 0; i < rows.size(); ++i) {
            auto* command = dynamic_cast<MenuCommand*>(menu->m_Items[i + first]);
            ASSERT_NE(command, nullptr) << rows[i].label;
            EXPECT_EQ(command->m_Text, rows[i].label);
            EXPECT_EQ(command->m_Shortcut, rows[i].key) << rows[i].label;
            EXPECT_EQ(command->m_Help, "") << rows[i].label;
        }
    };
    WorldEditor& w = rig.world();
    check(w.m_EditWorldMenu.get(), edit, 0);
    check(w.m_GroupsMenu.get(), groups, 0);
    // This menu opens with the autogeneration item, which is checked by itself below, so its 18
    // commands start at index 1 and the menu has 19 items.
    check(w.m_TrackObjectsMenu.get(), track, 1);
    EXPECT_EQ(w.m_TrackObjectsMenu->m_Items[0], w.m_TrackModelAutogenerationItem.get());
    // Nine fixed rows come first, then the five saved colours this rig starts with, written as
    // red, green, blue, alpha in hex: FF0000FF is opaque red.
    EXPECT_EQ(rig.Labels(w.m_ColorMenu.get()),
              (std::vector<std::string>{"Remove Custom Color", "Edit Color Hex Code", "Copy Color Hex Code", "Red",
                                        "Green", "Blue", "Alpha", "Save Color", "Remove Saved Color", "FF0000FF",
                                        "00FF00FF", "0000FFFF", "FFFFFFFF", "000000FF"}));
    for (int i = 0; i < 4; ++i) {
        const IntegerItem& item = *w.m_ColorChannelItems[i];
        EXPECT_EQ(item.m_Minimum, 0);
        EXPECT_EQ(item.m_Maximum, 255);
        EXPECT_TRUE(item.m_Hexadecimal);
    }
    for (Menu* menu : w.BarMenus())
        for (MenuItem* item : menu->m_Items)
            if (auto* command = dynamic_cast<MenuCommand*>(item); command && menu == w.m_ColorMenu.get())
                EXPECT_EQ(command->m_Shortcut.key, -1) << command->m_Text;
    // No skybox or material set piece has been added in this rig, so both menus hold nothing but
    // their fixed entries.
    EXPECT_EQ(rig.Labels(w.m_SkyboxMenu.get()), std::vector<std::string>{"Environment Default"});
    EXPECT_EQ(rig.Labels(w.m_MaterialMenu.get()), (std::vector<std::string>{"Default", "Hidden"}));
}

// With the parameter editor open the 3-D view's entries do nothing, and Copy
// copies the parameter keys instead of objects.
TEST(WorldEditorMenus, ParameterEditorOpen) {
    MenuRig rig;
    WorldEditor& w = rig.world();
    // A repeat of 2 leaves room both ways: an increase would give 3 and a decrease 1, so either
    // would show in the checks below.
    auto object = rig.OnTrack(0.0f, 2);
    rig.Add(rig.barrel);  // an off-track double: remove doubles would take the first
    {
        Transform pose = object->m_Transform;
        // The object is turned away from the identity rotation, since otherwise a Reset
        // Orientation that wrongly acted would leave no trace.
        pose.rotation = math::EulerXYZToQuat(glm::vec3(0.5f, 0.0f, 0.0f));
        object->m_Transform = pose;
    }
    const math::Quat rotation = object->m_Transform.rotation;
    // This single key is what Copy should pick up later, and it must still be there at the end of
    // the test.
    object->m_PositionTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec3(1, 2, 3), 0);
    w.m_EditorMode = 1;
    // Selected and anchor column are the same, so the copied range is one column wide; that is why
    // the clipboard's data has one entry.
    w.m_SelectedColumn[1] = w.m_AnchorColumn[1] = 0;
    const int gizmo = w.m_Manipulator->Mode();
    const size_t objects = rig.List().size();
    for (const char* label : {"Insert New Object", "Delete Selected Object", "Translate Mode", "Rotate Mode",
                              "Reset Orientation", "Remove Duplicate Objects", "Toggle On Track", "Flip Horizontally",
                              "Move Up Track", "Repeat Count Increase", "Repeat Spacing Decrease"}) {
        SCOPED_TRACE(label);
        rig.Run(label);
        // Each row is followed by the full set of checks, so the label in the trace names the row
        // that acted. The history alone would not do: mode changes and Reset Orientation file no
        // command, so the gizmo mode and the rotation are compared as well.
        EXPECT_EQ(w.HistorySize(), 0u);
        EXPECT_EQ(rig.List().size(), objects);
        EXPECT_EQ(w.m_Manipulator->Mode(), gizmo);
        EXPECT_EQ(object->m_Transform.rotation, rotation);
        EXPECT_EQ(object->repeat, 2);
        EXPECT_FALSE(object->flipped);
    }
    // The rows are silent here, unlike the refusals for autogeneration or for flips, which put a
    // message on the screen.
    EXPECT_TRUE(rig.Messages().empty());
    rig.Run("Copy");
    // Parsing without exceptions turns text that is not JSON into a discarded value, so the
    // assertion can print the clipboard instead of ending in a throw.
    const nlohmann::json copied = nlohmann::json::parse(rig.clipboard.text, nullptr, false);
    ASSERT_FALSE(copied.is_discarded()) << rig.clipboard.text;
    EXPECT_EQ(copied.value("type", ""), "parameters") << rig.clipboard.text;
    EXPECT_EQ(copied["data"].size(), 1u) << rig.clipboard.text;

    // Back in the view the same rows act.
    w.m_EditorMode = 0;
    rig.Run("Rotate Mode");
    // Mode 1 is the one Rotate Mode selects. The loop above ran the same row with the parameter
    // editor open and the mode stayed as it was.
    EXPECT_EQ(w.m_Manipulator->Mode(), 1);
    rig.Run("Reset Orientation");
    EXPECT_EQ(object->m_Transform.rotation, math::IdentityQuat());
    // Reset Orientation has changed the rotation without filing a command, so Undo can't bring the
    // old rotation back. The position key is left alone.
    EXPECT_EQ(w.HistorySize(), 0u);
    EXPECT_EQ(object->m_PositionTimeline.m_Timeline.m_Nodes.size(), 1u);
}

// The track edits: their refusals, messages and undo names.
TEST(WorldEditorMenus, TrackEditTable) {
    // A case is a description for the trace and a function that gets a rig of its own, so history,
    // messages and selection start afresh each time. Globals that a case depends on, such as the
    // grid and the cursor, are set inside it.
    struct Case {
        const char* what;
        std::function<void(MenuRig&)> run;
    };
    const Case cases[] = {
        {"a track edit while the song generates its track model is refused",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f);
             // The flag is read from the song entry when a row runs, so setting it after the
             // object is made is enough. Each of the six rows then adds one message and leaves the
             // object and the history as they were.
             rig.m_Entry.m_TrackModelAutogen = true;
             for (const char* label : {"Toggle On Track", "Flip Horizontally", "Move Up Track", "Repeat Count Increase",
                                       "Repeat Count To Cursor", "Repeat Spacing Increase"})
                 rig.Run(label);
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             EXPECT_EQ(object->trackPosition, 4.0f);
             EXPECT_EQ(object->repeat, 1);
             const auto messages = rig.Messages();
             ASSERT_EQ(messages.size(), 6u);
             for (const auto& message : messages) EXPECT_EQ(message, "Track model autogeneration is enabled.");
         }},
        {"a flip of an object using its transform on the track is refused",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f);
             // With this flag set, all four flips and mirrors are refused with a message of their
             // own, one for each row run.
             object->useTransformWhileOnTrack = true;
             for (const char* label :
                  {"Flip Horizontally", "Flip Vertically", "Mirror Horizontally", "Mirror Vertically"})
                 rig.Run(label);
             EXPECT_FALSE(object->flipped || object->flippedVertically);
             EXPECT_FALSE(object->mirrored || object->mirroredVertically);
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             const auto messages = rig.Messages();
             ASSERT_EQ(messages.size(), 4u);
             for (const auto& message : messages)
                 EXPECT_EQ(message, "currently doesn't work with use transform while on track");
             // The guard is the flips' alone.
             rig.Run("Move Up Track");
             EXPECT_EQ(rig.world().HistorySize(), 1u);
         }},
        {"flips and mirrors say their new state and undo by name",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f);
             rig.Run("Flip Horizontally");
             rig.Run("Flip Vertically");
             rig.Run("Mirror Horizontally");
             rig.Run("Mirror Vertically");
             rig.Run("Flip Horizontally");
             // The number is the state after the toggle, so the second horizontal flip reports 0.
             EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"horizontal flip 1", "vertical flip 1",
                                                                 "horizontal mirror 1", "vertical mirror 1",
                                                                 "horizontal flip 0"}));
             EXPECT_FALSE(object->flipped);
             EXPECT_TRUE(object->flippedVertically && object->mirrored && object->mirroredVertically);
             // Five commands were filed. The first undo takes back the second horizontal flip, so
             // the object is flipped again; the next two take back the vertical and then the
             // horizontal mirror, whose undo name carries no direction.
             rig.world().Undo();
             EXPECT_TRUE(object->flipped);
             EXPECT_EQ(rig.Spoken().back(), "undo toggle horizontal flip");
             rig.world().Undo();
             rig.world().Undo();
             EXPECT_EQ(rig.Spoken().back(), "undo toggle mirror");
         }},
        {"nothing selected: nothing filed, nothing said",
         [](MenuRig& rig) {
             for (const char* label :
                  {"Toggle On Track", "Flip Horizontally", "Move Down Track", "Repeat Count To Cursor"})
                 rig.Run(label);
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             EXPECT_TRUE(rig.Messages().empty());
         }},
        {"moves go by the grid step, fine ones by half of it",
         [](MenuRig& rig) {
             // With a grid of 0.5 the beat goes 4 to 4.5, then 4.25 after the fine step of 0.25,
             // 4.5 again and back to 4. The moves cancel out, yet four commands are filed: moves
             // in a row are not merged into one undo step.
             g_EditorGrid = Position(0.5f);
             auto object = rig.OnTrack(4.0f);
             rig.Run("Move Up Track");
             EXPECT_FLOAT_EQ(object->trackPosition, 4.5f);
             rig.Run("Move Down Track Fine");
             EXPECT_FLOAT_EQ(object->trackPosition, 4.25f);
             rig.Run("Move Up Track Fine");
             rig.Run("Move Down Track");
             EXPECT_FLOAT_EQ(object->trackPosition, 4.0f);
             EXPECT_EQ(rig.world().HistorySize(), 4u);
             rig.world().Undo();
             EXPECT_EQ(rig.Spoken().back(), "undo move down track");
         }},
        {"repeat count decrease stops at 1",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f, 3);
             // The count goes 3, 2, 1 and the third decrease leaves it at 1. The increase after
             // that must give 2, which shows that no decrease below 1 was stored up.
             for (int i = 0; i < 3; ++i) rig.Run("Repeat Count Decrease");
             EXPECT_EQ(object->repeat, 1);
             rig.Run("Repeat Count Increase");
             EXPECT_EQ(object->repeat, 2);
         }},
        {"repeat count to cursor: before the object nothing is filed, under one interval after it 0",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f, 3, 2.0f);
             // The count is the distance from object to cursor divided by the spacing and cut to a
             // whole number. Cursor 3.5 lies before the object at 4, so nothing changes; 5.5 gives
             // 1.5 / 2 = 0.75, stored as 0; 11 gives 7 / 2 = 3.5, stored as 3. So a count of 0 can
             // be set here, although Repeat Count Decrease stops at 1.
             g_EditorCursor = Position(3.5f);
             rig.Run("Repeat Count To Cursor");
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             EXPECT_EQ(object->repeat, 3);
             g_EditorCursor = Position(5.5f);
             rig.Run("Repeat Count To Cursor");
             EXPECT_EQ(rig.world().HistorySize(), 1u);
             EXPECT_EQ(object->repeat, 0);
             g_EditorCursor = Position(11.0f);
             rig.Run("Repeat Count To Cursor");
             EXPECT_EQ(object->repeat, 3);
             rig.world().Undo();
             EXPECT_EQ(rig.Spoken().back(), "undo set repeat count to cursor");
         }},
        {"repeat count to cursor with a spacing of 0 or below changes nothing and logs it",
         [](MenuRig& rig) {
             // Dividing the distance of 4 beats by these spacings would give infinity for 0 and
             // -16 for -0.25, so the row must refuse before it computes a count.
             for (float interval : {0.0f, -0.25f}) {
                 auto object = rig.OnTrack(4.0f, 3, interval);
                 g_EditorCursor = Position(8.0f);
                 // Made anew in each pass, so the second spacing has to log its own line and can't
                 // pass on the text from the first.
                 testsupport::LogCapture log;
                 rig.Run("Repeat Count To Cursor");
                 EXPECT_EQ(object->repeat, 3);
                 EXPECT_EQ(rig.world().HistorySize(), 0u);
                 EXPECT_NE(log.Text().find("repeat count to cursor needs a repeat spacing above 0"), std::string::npos);
             }
         }},
        {"repeat spacing: four decreases from 1 give 0, a fifth -0.25, shown and not spoken",
         [](MenuRig& rig) {
             auto object = rig.OnTrack(4.0f);
             // Each step is 0.25, which a float holds exactly, so 1 - 4 x 0.25 compares equal to
             // 0. The spacing has no lower limit here, which is why Repeat Count To Cursor has to
             // handle 0 and negative values.
             for (int i = 0; i < 4; ++i) rig.Run("Repeat Spacing Decrease");
             EXPECT_EQ(object->repeatBeatInterval, 0.0f);
             rig.Run("Repeat Spacing Decrease");
             EXPECT_EQ(object->repeatBeatInterval, -0.25f);
             rig.Run("Repeat Spacing Increase");
             EXPECT_EQ(rig.Messages(),
                       (std::vector<std::string>{"repeat spacing: 0.75", "repeat spacing: 0.5", "repeat spacing: 0.25",
                                                 "repeat spacing: 0", "repeat spacing: -0.25", "repeat spacing: 0"}));
             // The messages checked above go to the screen; this loop makes sure that none of them
             // was also handed to the narrator.
             for (const auto& spoken : rig.Spoken()) EXPECT_EQ(spoken.find("repeat spacing"), std::string::npos);
         }},
        {"toggle on track: attach at the cursor, detach, each by its name",
         [](MenuRig& rig) {
             auto object = rig.Add(rig.barrel);
             rig.Select({object});
             // Attaching takes the beat from the cursor and not from where the object stands in
             // the world, so an object at the origin lands on beat 6.
             g_EditorCursor = Position(6.0f);
             rig.Run("Toggle On Track");
             EXPECT_TRUE(object->onTrack);
             EXPECT_EQ(object->trackPosition, 6.0f);
             rig.Run("Toggle On Track");
             EXPECT_FALSE(object->onTrack);
             // The undos run backwards: the first takes back the detach, which puts the object on
             // the track again, and the second takes back the attach.
             rig.world().Undo();
             EXPECT_EQ(rig.Spoken().back(), "undo detach from track");
             EXPECT_TRUE(object->onTrack);
             rig.world().Undo();
             EXPECT_EQ(rig.Spoken().back(), "undo attach to track");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRig rig;
        c.run(rig);
    }
}

// The Edit World rows that are no track edits.
TEST(WorldEditorMenus, EditWorldTable) {
    struct Case {
        const char* what;
        std::function<void(MenuRig&)> run;
    };
    const Case cases[] = {
        {"toggle water says the new state",
         [](MenuRig& rig) {
             rig.Run("Toggle Water");
             EXPECT_TRUE(rig.world().m_ShowWater);
             rig.Run("Toggle Water");
             EXPECT_FALSE(rig.world().m_ShowWater);
             EXPECT_EQ(rig.Messages(), (std::vector<std::string>{"water on\n", "water off\n"}));
             // Water is switched without a command, so Undo does not bring the earlier state back.
             EXPECT_EQ(rig.world().HistorySize(), 0u);
         }},
        {"snap to grid flips",
         [](MenuRig& rig) {
             rig.Run("Toggle Snap To Grid");
             EXPECT_TRUE(rig.world().m_SnapToGrid);
             rig.Run("Toggle Snap To Grid");
             EXPECT_FALSE(rig.world().m_SnapToGrid);
         }},
        {"select none empties the selection and shows the world parameters",
         [](MenuRig& rig) {
             // Starts with two selected objects, so both the selection and the columns have
             // something to change from. With nothing selected the parameter columns are the
             // world's own, in the order WorldKeys lists them.
             rig.Select(rig.AddMany(2));
             rig.Run("Select None");
             EXPECT_TRUE(rig.world().m_Selection.empty());
             EXPECT_FALSE(rig.world().GetSelectedObject());
             EXPECT_EQ(rig.ColumnKeys(), WorldEditRig::WorldKeys());
         }},
        {"delete with nothing selected files nothing; with a selection it deletes",
         [](MenuRig& rig) {
             auto objects = rig.AddMany(2);
             // An empty delete must not even raise the unsaved flag, or quitting would ask about
             // changes that were never made.
             rig.Run("Delete Selected Object");
             EXPECT_EQ(rig.world().HistorySize(), 0u);
             EXPECT_FALSE(rig.game().m_UnsavedEditorChanges);
             rig.Select({objects[1]});
             rig.Run("Delete Selected Object");
             // Objects are compared by address, which proves that the selected one went and the
             // other stayed; a count would miss a mix-up.
             EXPECT_EQ(rig.List(), std::vector<WorldObject*>{objects[0].get()});
             rig.Run("Undo");
             EXPECT_EQ(rig.List().size(), 2u);
             EXPECT_EQ(rig.Spoken().back(), "undo delete object");
             rig.Run("Redo");
             EXPECT_EQ(rig.Spoken().back(), "redo delete object");
         }},
        {"undo and redo raise the placement generation",
         [](MenuRig& rig) {
             // The history is empty in this rig, so neither row has a command to work on. Each
             // still raises the generation by one, so the counter says that undo or redo was asked
             // for, not that an object moved.
             const int before = rig.world().m_PlacementGeneration.load();
             rig.Run("Undo");
             rig.Run("Redo");
             EXPECT_EQ(rig.world().m_PlacementGeneration.load(), before + 2);
         }},
        {"go to an on-track object puts cursor and anchor on its beat, snapped",
         [](MenuRig& rig) {
             g_EditorGrid = Position(0.5f);
             // Beat 6.25 is 12.5 steps of 0.5, exactly halfway between two grid lines, and the
             // expected 6.5 shows that the half goes up. Cursor and anchor get the same beat, so
             // no range is left selected.
             rig.OnTrack(6.25f);
             rig.Run("Go To Selected Object");
             EXPECT_EQ(g_EditorCursor.value, 6.5f);
             EXPECT_EQ(g_EditorAnchor.value, 6.5f);
         }},
        {"go to with nothing selected leaves the cursor",
         [](MenuRig& rig) {
             g_EditorCursor = g_EditorAnchor = Position(3.0f);
             rig.Run("Go To Selected Object");
             EXPECT_EQ(g_EditorCursor.value, 3.0f);
         }},
        {"save snippet asks for a name",
         [](MenuRig& rig) {
             rig.Run("Save Snippet");
             ASSERT_TRUE(rig.world().m_ValuePrompt->IsOpen());
             EXPECT_EQ(rig.world().m_ValuePrompt->m_PromptText.GetString(), "SNIPPET NAME");
             EXPECT_EQ(rig.world().m_ValuePrompt->m_TextBox.GetText(), "");
             // Closes the prompt by confirming an empty name, so it isn't left open when the rig
             // goes; no check follows, so this case says nothing about what an empty name does.
             rig.Answer("", true);
         }},
        {"the groups rows group and ungroup the selection",
         [](MenuRig& rig) {
             rig.Select(rig.AddMany(2));
             rig.Run("Group Selected Objects");
             EXPECT_EQ(rig.world().m_Groups.size(), 1u);
             rig.Run("Ungroup Selected Objects");
             // Ungrouping empties the group but leaves its entry in m_Groups. Code that walks the
             // list must therefore expect groups without members.
             ASSERT_EQ(rig.world().m_Groups.size(), 1u);
             EXPECT_TRUE(rig.world().m_Groups[0]->m_Members.empty());
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "ungrouped\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRig rig;
        c.run(rig);
    }
}

TEST(WorldEditorMenus, ColorMenu) {
    MenuRig rig;
    WorldEditor& w = rig.world();
    auto a = rig.Add(rig.crate);
    auto b = rig.Add(rig.crate);
    auto other = rig.Add(rig.barrel);
    // Index 1 is the second of the crate's two materials. The barrel has just one, so it has no
    // material at this index and serves as the object of another type.
    a->m_MaterialIndex = 1;
    a->m_Materials[1]->m_ColorTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f), 0);
    rig.Select({a, b, other}, a);
    // The selected object's material colour reaches the channels.
    EXPECT_EQ(rig.Channels(), (std::vector<int>{255, 127, 0, 255}));
    Menu* menu = w.m_ColorMenu.get();

    // A channel change colours the selection's materials of that name.
    w.m_ColorChannelItems[2]->Increment();
    // Only blue was stepped, from 0 to 1. Green arrives at b as exactly 0.5 and not as 127/255, so
    // a channel change keeps the precise values of the other three components instead of passing
    // them through their bytes.
    EXPECT_EQ(b->m_Materials[1]->m_ColorTimeline.m_Timeline.ValueAt(Position(0.0f)),
              glm::vec4(1.0f, 0.5f, 1.0f / 255.0f, 1.0f));

    rig.Run("Copy Color Hex Code");
    // The copied code has lower-case digits, while the labels of saved colours have upper-case
    // ones.
    EXPECT_EQ(rig.clipboard.text, "ff7f01ff");

    // Saved twice, listed twice; one removal takes the first only.
    const size_t saved = g_BookmarkedColors.size();
    rig.Row(menu, "Save Color")->Run();
    rig.Row(menu, "Save Color")->Run();
    // Saving only raises this flag. No frame runs in the test to act on it, so the menu is rebuilt
    // by hand before the new label is looked up.
    EXPECT_TRUE(w.m_RefreshColorMenu);
    w.RebuildColorMenu();
    EXPECT_EQ(g_BookmarkedColors.size(), saved + 2);
    MenuCommand* label = rig.Row(menu, "FF7F01FF");
    ASSERT_NE(label, nullptr);
    // Green is 7F although this colour is rounded: a stored 0.5 would have given 80, as
    // SavedColorLabels shows. So Save Color takes the colour from the channel bytes, 127/255, and
    // not from the material.
    EXPECT_EQ(label->m_Color, 0xFF7F01FFu);
    w.m_RefreshColorMenu = false;
    // Takes out one entry that equals the current channels. The other copy remains, so the label
    // is still found after the rebuild.
    rig.Row(menu, "Remove Saved Color")->Run();
    EXPECT_TRUE(w.m_RefreshColorMenu);
    EXPECT_EQ(g_BookmarkedColors.size(), saved + 1);
    w.RebuildColorMenu();
    EXPECT_NE(rig.Row(menu, "FF7F01FF"), nullptr);

    // A saved colour's entry colours the selection and sets the channels.
    rig.Row(menu, "0000FFFF")->Run();
    EXPECT_EQ(rig.Channels(), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(a->m_Materials[1]->m_ColorTimeline.m_Timeline.ValueAt(Position(0.0f)), glm::vec4(0, 0, 1, 1));

    // Remove Custom Color clears material k of the selected objects of the selected one's type.
    rig.game().m_UnsavedEditorChanges = false;
    // The index comes from the selected object, here 1. Both crates lose the colour keys of
    // material 1, while a's material 0 and the barrel keep theirs.
    rig.Row(menu, "Remove Custom Color")->Run();
    EXPECT_TRUE(a->m_Materials[1]->m_ColorTimeline.m_Timeline.m_Nodes.empty());
    EXPECT_TRUE(b->m_Materials[1]->m_ColorTimeline.m_Timeline.m_Nodes.empty());
    EXPECT_FALSE(a->m_Materials[0]->m_ColorTimeline.m_Timeline.m_Nodes.empty());
    EXPECT_FALSE(other->m_Materials[0]->m_ColorTimeline.m_Timeline.m_Nodes.empty());
    EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
    // None of the colour edits in this test has filed a command, so the unsaved flag is the only
    // sign that the world has changed.
    EXPECT_EQ(w.HistorySize(), 0u);
}

// The label of a saved colour: each component x 255 cut to a byte; its colour rounded.
TEST(WorldEditorMenus, SavedColorLabels) {
    // 0.5 x 255 = 127.5 tells the two conversions apart: the label cuts it to 7F and the row's
    // colour rounds it to 80. In the second case each component is a whole number of 255ths, such
    // as 0.2 x 255 = 51 = 33 hex, so both agree.
    struct Case {
        glm::vec4 colour;
        const char* label;
        uint32_t rgba;
    };
    for (const Case& c : {Case{glm::vec4(1, 0.5f, 0, 1), "FF7F00FF", 0xFF8000FFu},
                          Case{glm::vec4(0.2f, 0.4f, 0.6f, 0.8f), "336699CC", 0x336699CCu}}) {
        MenuRig rig;
        g_BookmarkedColors = {c.colour};
        rig.world().RebuildColorMenu();
        MenuCommand* row = rig.Row(rig.world().m_ColorMenu.get(), c.label);
        ASSERT_NE(row, nullptr) << c.label;
        EXPECT_EQ(row->m_Color, c.rgba);
    }
}

// "Edit Color Hex Code": the channels as text; a typed code sets channels and
// selection; text that is no colour says so and changes nothing.
TEST(WorldEditorMenus, EditColorHexCode) {
    // Six digits leave out alpha, which then becomes 255; eight digits give it, so 11223344 means
    // 17, 34, 51, 68. The two bad texts have their wrong digits in the red and in the blue pair,
    // so a text whose first pairs are good must not be applied in part.
    struct Case {
        const char* typed;
        bool valid;
        std::vector<int> channels;
    };
    const Case cases[] = {
        {"ff8000", true, {255, 128, 0, 255}},
        {"11223344", true, {17, 34, 51, 68}},
        {"zz0000", false, {}},
        {"ff00zz00", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MenuRig rig;
        auto object = rig.Add(rig.crate);
        rig.Select({object});
        // Read before the prompt opens, so the refused texts can be compared with the colour and
        // channels the object really had.
        const glm::vec4 before = object->m_Materials[0]->m_ColorTimeline.m_Timeline.ValueAt(Position(0.0f));
        const std::vector<int> channels = rig.Channels();
        rig.Run("Edit Color Hex Code");
        ASSERT_TRUE(rig.world().m_ValuePrompt->IsOpen());
        EXPECT_EQ(rig.world().m_ValuePrompt->m_PromptText.GetString(), "COLOR: ");
        // The prompt starts with the current channels, all four of them, so confirming it
        // unchanged would write the same colour again.
        EXPECT_EQ(rig.world().m_ValuePrompt->m_TextBox.GetText(), "00ff00ff");
        rig.Answer(c.typed, true);
        const glm::vec4 after = object->m_Materials[0]->m_ColorTimeline.m_Timeline.ValueAt(Position(0.0f));
        if (c.valid) {
            EXPECT_EQ(rig.Channels(), c.channels);
            // Exact comparison works because the expected value is made by the same division by
            // 255 that the edit is required to store.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], static_cast<float>(c.channels[i]) / 255.0f);
            EXPECT_TRUE(rig.Messages().empty());
        } else {
            EXPECT_EQ(rig.Channels(), channels);
            EXPECT_EQ(after, before);
            EXPECT_EQ(rig.Messages(), std::vector<std::string>{"invalid value"});
        }
    }
}

TEST(WorldEditorMenus, MaterialMenus) {
    MenuRig rig;
    WorldEditor& w = rig.world();
    // Both materials are registered before the selection changes, and that change rebuilds the
    // menus, so the rows below are already there. They stand in order of registration, Stone
    // before Glass, and not by name.
    WorldObjectType* stone = AddMaterialType("Stone");
    AddMaterialType("Glass");
    auto a = rig.Add(rig.crate);
    auto b = rig.Add(rig.barrel);
    rig.Select({a});
    EXPECT_EQ(rig.Labels(w.m_MaterialMenu.get()), (std::vector<std::string>{"Default", "Hidden", "Stone", "Glass"}));
    EXPECT_EQ(rig.Labels(w.m_MaterialSlotMenu.get()),
              (std::vector<std::string>{"Crate model 0 *SELECTED*", "Crate model 1"}));
    EXPECT_TRUE(w.m_MaterialSlotMenu->m_Enabled);

    // A slot entry picks the material the colour and material rows work on.
    rig.Row(w.m_MaterialSlotMenu.get(), "Crate model 1")->Run();
    // The index changes at once, but the labels keep the old mark until RebuildMaterialMenus runs.
    // The rebuild also brings the channels to the colour of the newly picked material.
    EXPECT_EQ(a->m_MaterialIndex, 1);
    EXPECT_TRUE(w.m_RefreshMaterialMenu);
    w.RebuildMaterialMenus();
    EXPECT_EQ(rig.Labels(w.m_MaterialSlotMenu.get()),
              (std::vector<std::string>{"Crate model 0", "Crate model 1 *SELECTED*"}));
    EXPECT_EQ(rig.Channels(), (std::vector<int>{25, 255, 0, 255}));

    // A material set piece: its first model, enabled, and its beat flash only.
    WorldObjectMaterial& slot = *a->m_Materials[1];
    // The slot and the set piece are given opposite values, so the false found later can only have
    // been copied from Stone.
    slot.BeatFlash = true;
    stone->m_SetPieceModels[0].material.BeatFlash = false;
    rig.game().m_UnsavedEditorChanges = false;
    rig.Row(w.m_MaterialMenu.get(), "Stone")->Run();
    EXPECT_EQ(slot.m_MaterialModel, stone->m_Models[0]);
    EXPECT_TRUE(slot.Enabled);
    EXPECT_FALSE(slot.BeatFlash);
    EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
    // Material 0 of the same object keeps its null model, so the row worked on the picked slot
    // alone.
    EXPECT_EQ(a->m_Materials[0]->m_MaterialModel, nullptr);
    // Hidden drops the model and disables the slot; Default enables it again, still without a
    // model. The null left here also lets the later checks show that a row assigned nothing.
    rig.Row(w.m_MaterialMenu.get(), "Hidden")->Run();
    EXPECT_EQ(slot.m_MaterialModel, nullptr);
    EXPECT_FALSE(slot.Enabled);
    rig.Row(w.m_MaterialMenu.get(), "Default")->Run();
    EXPECT_TRUE(slot.Enabled);
    EXPECT_EQ(w.HistorySize(), 0u);

    // Unloaded before the next rebuild, an entry does nothing.
    MenuCommand* glass = rig.Row(w.m_MaterialMenu.get(), "Glass");
    std::shared_ptr<WorldObjectType> unloaded;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // This copy keeps the type alive while it is out of the list, so the test can put the same
        // object back.
        unloaded = g_MaterialSetPieceTypes.back();
        g_MaterialSetPieceTypes.pop_back();
    }
    glass->Run();
    EXPECT_EQ(slot.m_MaterialModel, nullptr);
    {
        // Back, so that the registry's clean-up finds the owner of its models.
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_MaterialSetPieceTypes.push_back(unloaded);
    }

    // An index outside the materials: the rows do nothing.
    a->m_MaterialIndex = 5;
    // The crate has two materials, so index 5 is out of range. Stone is still registered, so the
    // index is the one reason for the row to do nothing.
    rig.Row(w.m_MaterialMenu.get(), "Stone")->Run();
    EXPECT_EQ(slot.m_MaterialModel, nullptr);

    // Nothing selected: an empty, hidden slot menu.
    rig.Select({});
    EXPECT_TRUE(w.m_MaterialSlotMenu->m_Items.empty());
    EXPECT_FALSE(w.m_MaterialSlotMenu->m_Enabled);
    (void)b;
}

TEST(WorldEditorMenus, EnvironmentAndSkyboxMenus) {
    MenuRig rig;
    WorldEditor& w = rig.world();
    // The second argument ties a type to a track, as with Track Sky; an empty one makes it one of
    // the game's own. Skies need no models here, since only the menus and the chosen type are
    // looked at.
    WorldObjectType* sky = WorldFixture::AddType("Blue Sky", "", 0);
    WorldObjectType* hidden = WorldFixture::AddType("Hidden Sky", "", 0);
    WorldObjectType* blocker = WorldFixture::AddType("Blocker Sky", "", 0);
    WorldObjectType* trackSky = WorldFixture::AddType("Track Sky", "track7", 0);
    sky->IsSkybox = hidden->IsSkybox = blocker->IsSkybox = trackSky->IsSkybox = true;
    // The menu shows Text and not the type's name, and the different capitals tell the two apart.
    sky->Text = "Blue sky";
    trackSky->Text = "Track sky";
    // Hidden Sky and Blocker Sky are skyboxes too, but one is kept out of the list and the other
    // is marked as a water blocker, so neither may appear below.
    hidden->ShowInList = false;
    blocker->IsSkyboxWaterBlockerTop = true;
    auto environment = [](const std::string& name) {
        auto e = std::make_shared<WorldEditor::Environment>();
        e->Name = name;
        return e;
    };
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments["Zed"] = environment("Zed");
        g_Environments["Alpha"] = environment("Alpha");
    }
    w.Activate();
    // Environments come sorted by name, among them Simdeck, which the test did not add.
    EXPECT_EQ(rig.Labels(w.m_EnvironmentMenu.get()), (std::vector<std::string>{"Alpha", "Simdeck", "Zed"}));
    EXPECT_EQ(rig.Labels(w.m_SkyboxMenu.get()),
              (std::vector<std::string>{"Environment Default", "Blue sky", "Track sky"}));

    // Chosen by name when chosen: a replacement of that name becomes current.
    const auto replacement = environment("Zed");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments["Zed"] = replacement;
    }
    rig.game().m_UnsavedEditorChanges = false;
    rig.Row(w.m_EnvironmentMenu.get(), "Zed")->Run();
    // The row was built while the first Zed was registered, yet the replacement becomes current,
    // so a row keeps the name and looks it up when run.
    EXPECT_EQ(w.m_Environment.load(), replacement);
    EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments.erase("Alpha");
    }
    rig.Row(w.m_EnvironmentMenu.get(), "Alpha")->Run();
    // Alpha has left the registry but still has its row. Running it leaves the current environment
    // in place.
    EXPECT_EQ(w.m_Environment.load(), replacement);

    rig.game().m_UnsavedEditorChanges = false;
    rig.Row(w.m_SkyboxMenu.get(), "Blue sky")->Run();
    EXPECT_EQ(w.m_SkyboxType.load(), sky);
    EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
    // A track's skybox is found only among the game's own set pieces.
    rig.Row(w.m_SkyboxMenu.get(), "Track sky")->Run();
    // The track's sky is listed, but the lookup fails and clears Blue sky instead of keeping it. A
    // failed environment lookup, by contrast, keeps the current one.
    EXPECT_EQ(w.m_SkyboxType.load(), nullptr);
    // Blue sky is chosen again so that the null after Environment Default is a real change and not
    // left over from the failed lookup.
    rig.Row(w.m_SkyboxMenu.get(), "Blue sky")->Run();
    rig.Row(w.m_SkyboxMenu.get(), "Environment Default")->Run();
    EXPECT_EQ(w.m_SkyboxType.load(), nullptr);
}

TEST(WorldEditorMenus, SnippetsMenuListsNamesInOrder) {
    MenuRig rig;
    WorldEditor& w = rig.world();
    w.m_Snippets = {{"walls", "[]"}, {"arch", "[]"}, {"Zebra", "[]"}};
    w.Activate();
    // The order goes by character code, in which capitals come before small letters, so Zebra
    // stands before arch.
    EXPECT_EQ(rig.Labels(w.m_SnippetsMenu.get()), (std::vector<std::string>{"Zebra", "arch", "walls"}));
    for (MenuItem* item : w.m_SnippetsMenu->m_Items) {
        auto* row = dynamic_cast<MenuCommand*>(item);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->m_Shortcut.key, -1);
        // Rows carry no shortcut of their own but must have a handler for other keys, so a rebuild
        // that leaves it out is caught here.
        EXPECT_TRUE(row->m_OtherKeyHandler);
    }
    w.m_Snippets.erase("arch");
    // Erasing a snippet does not touch the menu; its row goes when the menu is rebuilt.
    w.RebuildSnippetsMenu();
    EXPECT_EQ(rig.Labels(w.m_SnippetsMenu.get()), (std::vector<std::string>{"Zebra", "walls"}));
}

// Entries that change saved data without a command still count as unsaved
// changes: quitting asks first.
TEST(WorldEditorMenus, UncommandedMenuEditsMakeQuitAsk) {
    struct Case {
        const char* what;
        std::function<void(MenuRig&)> run;
    };
    const Case cases[] = {
        {"remove custom color", [](MenuRig& rig) { rig.Run("Remove Custom Color"); }},
        {"material default", [](MenuRig& rig) { rig.Run("Default"); }},
        {"material hidden", [](MenuRig& rig) { rig.Run("Hidden"); }},
        {"material set piece",
         [](MenuRig& rig) {
             AddMaterialType("Stone");
             // The rig was activated before Stone existed, so without this rebuild there would be
             // no row of that name to run.
             rig.world().RebuildMaterialMenus();
             rig.Run("Stone");
         }},
        {"environment", [](MenuRig& rig) { rig.Run("Simdeck"); }},
        {"skybox", [](MenuRig& rig) { rig.Run("Environment Default"); }},
        {"toggle water", [](MenuRig& rig) { rig.Run("Toggle Water"); }},
        {"unchecking track model autogeneration",
         [](MenuRig& rig) {
             rig.m_Entry.m_TrackModelAutogen = true;
             // The item is first brought in step with the song's flag, so that Toggle unchecks it
             // instead of checking it.
             rig.world().m_TrackModelAutogenerationItem->SetValue(true);
             rig.world().m_TrackModelAutogenerationItem->Toggle();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRig rig;
        auto object = rig.Add(rig.crate);
        rig.Select({object});
        rig.world().Activate();
        // Cleared after the set-up and just before the row runs, so the flag found afterwards
        // comes from that row and not from adding the object or activating the editor.
        rig.game().m_UnsavedEditorChanges = false;
        c.run(rig);
        EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
        rig.game().RequestQuit(false);
        ASSERT_TRUE(rig.game().m_YesNoDialog->IsOpen());
        EXPECT_EQ(rig.game().m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
        // The request only opens the question. The game must not be marked as quitting while the
        // question waits for an answer.
        EXPECT_FALSE(rig.game().m_QuitGame);
    }
}

// A saved colour is kept in settings.json and listed again after a restart.
TEST(WorldEditorMenus, SavedColorSurvivesARestart) {
    // Settings are written to and read from the working folder. The folder is declared before the
    // rigs, so it outlives both of them.
    testsupport::ScopedWorkingFolder folder;
    {
        // This scope ends the first game before the second begins, which makes the pair stand for
        // a restart.
        MenuRig rig;
        // The channels are set directly, since Save Color needs no selected object.
        rig.world().SetChannelItems(glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
        rig.Run("Save Color");
        rig.game().SaveSettings(false);
    }
    const nlohmann::json settings = nlohmann::json::parse(testsupport::ReadFile(folder.Path() / "settings.json"));
    ASSERT_TRUE(settings["BookmarkedColors"].is_array());
    // Six are the five colours that the menu starts with and the one just saved.
    EXPECT_EQ(settings["BookmarkedColors"].size(), 6u);
    // The list is global and outlives the first rig. Without this, the saved colour could still be
    // found in memory and the test would pass even if the file were never read.
    g_BookmarkedColors.clear();
    MenuRig rig;
    rig.game().LoadSettings();
    rig.world().Activate();
    MenuCommand* row = rig.Row(rig.world().m_ColorMenu.get(), "336699CC");
    ASSERT_NE(row, nullptr);
    row->Run();
    // 0.2 x 255 = 51, and likewise 102, 153 and 204: the colour comes back through the file and
    // its row with the same four bytes.
    EXPECT_EQ(rig.Channels(), (std::vector<int>{51, 102, 153, 204}));
}

// The floating material-slot menu is worked with the mouse: a Return meant for
// the view (Insert New Object) must not also pick the slot row it rests on.
TEST(WorldEditorMenus, MaterialSlotMenuTakesNoKeys) {
    MenuRig rig;
    auto object = rig.Add(rig.crate);
    rig.Select({object});
    Menu& slots = *rig.world().m_MaterialSlotMenu;
    EXPECT_FALSE(slots.TakesKeyNavigation());
    // The highlight is put on row 1 while the object still uses material 0, so a Return taken by
    // this menu would change the index to 1, as running that row does in MaterialMenus.
    slots.SetSelected(1, false);
    for (int key : {K::Return, K::Down, K::Up}) {
        // The braces zero the whole event, so no modifier counts as held.
        sf::Event press{};
        press.type = sf::Event::KeyPressed;
        press.key.code = static_cast<sf::Keyboard::Key>(key);
        // Replaces the frame's events in each pass, so the menu sees one key at a time and a
        // failure can't come from a key left over.
        rig.game().m_FrameEvents = {press};
        slots.HandleInput();
    }
    EXPECT_EQ(object->m_MaterialIndex, 0);
    EXPECT_FALSE(rig.world().m_RefreshMaterialMenu);
    // The highlight has not moved either, so Up and Down were ignored as well as Return.
    EXPECT_EQ(slots.m_SelectedIndex.load(), 1);
}
