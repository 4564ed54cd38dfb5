// The world clipboard and the world snippets: copy, paste at the cursor with
// groups, hex colours and parameter texts, and the snippet file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "editors/EditorCommand.h"
#include "editors/WorldEditRig.h"
#include "platform/Clipboard.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "ui/AskYesNo.h"
#include "ui/GetTextFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "world/WorldBlock.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A world editor rig in a working folder of its own (the snippet file goes to
// its saves/, and is read from there when given) over the in-process clipboard.
class ClipRig {
public:
    // The order counts: the snippet file and the clipboard backend have to be in place before the
    // rig is built, because the world editor reads the saved snippets as it starts.
    explicit ClipRig(const std::string* snippetFile = nullptr) {
        // The log stays where it is; the folder sees it as its own logs folder.
        fs::create_directories(home / "logs");
        fs::create_directory_symlink(home / "logs", folder.Path() / "logs");
        if (snippetFile) {
            fs::create_directories(folder.Path() / "saves");
            testsupport::WriteFile(SnippetFile(), *snippetFile);
        }
        platform::SetClipboardBackend(&clipboard);
        rig.emplace();
    }
    // The rig goes first, so that nothing in it outlives the clipboard it uses. The backend is
    // then taken out before the clipboard member is destroyed, since the platform code would
    // otherwise keep a dangling pointer.
    ~ClipRig() {
        rig.reset();
        platform::SetClipboardBackend(nullptr);
    }
    WorldEditor& world() { return rig->world(); }
    fs::path SnippetFile() const { return folder.Path() / "saves" / "WorldSnippets.json"; }
    // The track point at a beat.
    glm::vec3 TrackPoint(float beat) {
        // The beat is turned into a spline parameter and the frame is read there. The rotation is
        // required by the call but not used.
        Track& track = *rig->game().m_Track;
        math::Vec3 point;
        math::Quat rotation;
        track.FrameAt(track.SongPositionToParam(beat, rig->m_Song), point, rotation);
        return point;
    }
    std::vector<std::shared_ptr<WorldObject>> Objects() { return world().WorldObjectsCopy(); }
    // Copies the objects (selected in this order) and forgets the world's own
    // objects and groups, so the world holds only what a paste makes.
    json CopyAndClear(const std::vector<std::shared_ptr<WorldObject>>& objects) {
        rig->Select(objects);
        world().CopySelection("", false);
        // Emptying the groups before dropping them takes the objects out of them, so the old
        // objects, which the caller may still hold, do not keep a stale membership.
        for (const auto& group : world().m_Groups) group->RemoveAllObjects();
        world().m_Groups.clear();
        world().SelectOnly(nullptr);
        {
            // The object list is shared under this mutex, so it is held while the list is cleared.
            std::lock_guard<std::recursive_mutex> lock(rig->game().m_WorldObjectsMutex);
            rig->game().m_WorldObjects.clear();
        }
        // This drops the messages of the copy, so a test that pastes next sees just the messages
        // of its paste.
        rig->Messages();
        // The parse is told not to throw: text that is no JSON comes back as a discarded value,
        // which then fails the caller's checks.
        return json::parse(clipboard.text, nullptr, false);
    }

    // Members are built in this order and destroyed in reverse. The home path has to be taken
    // before the next member switches the working folder, and the rig comes last because it
    // depends on all the others.
    const fs::path home = fs::current_path();
    testsupport::ScopedWorkingFolder folder;
    platform::MemoryClipboard clipboard;
    std::optional<WorldEditRig> rig;
};

std::shared_ptr<WorldObjectGroup> Group(WorldEditRig& rig, const std::vector<std::shared_ptr<WorldObject>>& members) {
    auto group = std::make_shared<WorldObjectGroup>();
    for (const auto& member : members) group->AddObject(member);
    rig.world().m_Groups.push_back(group);
    return group;
}

// The smallest element that pastes as an object: a type name and a position timeline with one key
// at beat 0, where "p" is the beat and "v" the value.
json Element(const std::string& type, glm::vec3 at = glm::vec3(0.0f)) {
    return json{{"typename", type},
                {"position", json::array({{{"p", 0.0}, {"v", json::array({at.x, at.y, at.z})}}})}};
}

}  // namespace

TEST(WorldClipboard, CopyAndPasteTable) {
    // Each row of the table brings its own steps and gets a fresh rig from the loop at the end, so
    // the cases share no objects, groups or clipboard text.
    struct Case {
        const char* what;
        std::function<void(ClipRig&)> run;
    };
    const Case cases[] = {
        {"two grouped objects and a free one: the pair forms one new group, the free one stays alone",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             auto objects = rig.AddMany(3);
             Group(rig, {objects[0], objects[1]});
             const json copied = c.CopyAndClear({objects[0], objects[1], objects[2]});
             ASSERT_TRUE(copied.is_array());
             ASSERT_EQ(copied.size(), 3u);
             // The copied text numbers the groups and each member lists its numbers. The pair
             // shares group 0, while the free object has no such key at all, which is what keeps
             // it out of the group on pasting.
             EXPECT_EQ(copied[0]["Groups"], json::array({0}));
             EXPECT_EQ(copied[1]["Groups"], json::array({0}));
             EXPECT_FALSE(copied[2].contains("Groups"));
             EXPECT_EQ(copied[2]["typename"], "Crate");
             EXPECT_EQ(c.clipboard.text.find('\n'), std::string::npos) << "compact";
             // With false as the second argument the text comes from the clipboard; with true, as
             // in later cases, the first argument itself is pasted.
             c.world().Paste("", false);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "Pasted"));
             const auto pasted = c.Objects();
             ASSERT_EQ(pasted.size(), 3u);
             ASSERT_EQ(c.world().m_Groups.size(), 1u);
             EXPECT_EQ(c.world().m_Groups[0]->m_Members,
                       (std::vector<std::shared_ptr<WorldObject>>{pasted[0], pasted[1]}));
             EXPECT_TRUE(pasted[2]->m_Groups.empty());
             EXPECT_EQ(rig.Selection(), (std::vector<WorldObject*>{pasted[0].get(), pasted[1].get(), pasted[2].get()}));
             // All pasted objects are selected in their order, and the first of them is the main
             // one.
             EXPECT_EQ(c.world().GetSelectedObject(), pasted[0]);
             EXPECT_TRUE(c.world().m_RefreshMaterialMenu);
         }},
        {"ungrouped objects, one object, or an empty array form one new group",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             for (size_t n : {2u, 1u}) {
                 c.CopyAndClear(rig.AddMany(n));
                 c.world().Paste("", false);
                 EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "Pasted and grouped")) << n;
                 ASSERT_EQ(c.world().m_Groups.size(), 1u);
                 EXPECT_EQ(c.world().m_Groups[0]->m_Members, c.Objects());
                 // Copying with nothing selected leaves the clipboard alone, so this call just
                 // empties the world for the next round.
                 c.CopyAndClear({});
             }
             c.world().Paste("[]", true);
             EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "Pasted and grouped"));
             // An empty array still counts as a paste without group numbers, so it makes one new
             // group that has no members.
             ASSERT_EQ(c.world().m_Groups.size(), 1u);
             EXPECT_TRUE(c.world().m_Groups[0]->m_Members.empty());
         }},
        {"nothing selected: nothing copied",
         [](ClipRig& c) {
             // The marker text shows that a refused copy does not overwrite what the clipboard
             // held. The second call, under a snippet name, must create neither an entry nor a
             // file.
             c.clipboard.text = "before";
             c.world().CopySelection("", false);
             EXPECT_EQ(c.rig->Messages(), std::vector<std::string>{"nothing selected to copy"});
             EXPECT_EQ(c.clipboard.text, "before");
             c.world().CopySelection("mine", true);
             EXPECT_TRUE(c.world().m_Snippets.empty());
             EXPECT_FALSE(fs::exists(c.SnippetFile()));
         }},
        {"ff8000 sets the channel items and colours the selection; one non-hex of eight is JSON that fails",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             auto objects = rig.AddMany(2);
             rig.Select(objects);
             c.world().Paste("ff8000", true);
             // Read in pairs, ff is 255, 80 is 128 and 00 is 0. Six digits give no alpha, which
             // then becomes 255.
             const int want[4] = {255, 128, 0, 255};
             for (int i = 0; i < 4; ++i) EXPECT_EQ(c.world().m_ColorChannelItems[i]->m_Value, want[i]) << i;
             for (const auto& object : objects) {
                 const glm::vec4 colour = object->m_Materials[0]->m_ColorTimeline.m_Timeline.ValueAt(Position(0.0f));
                 EXPECT_EQ(colour, glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
             }
             EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
             EXPECT_EQ(c.Objects().size(), 2u) << "a colour pastes no object";
             // The text has eight characters, but the g is no hex digit. It is therefore not taken
             // as a colour and goes on to the JSON reader, which rejects it. The alpha and the
             // object count must stay as they were.
             c.clipboard.text = "ff8000fg";
             c.world().Paste("", false);
             EXPECT_EQ(rig.Messages(), std::vector<std::string>{"paste failed - couldn't parse json"});
             EXPECT_EQ(c.world().m_ColorChannelItems[3]->m_Value, 255);
             EXPECT_EQ(c.Objects().size(), 2u);
         }},
        {"the first object lands on the cursor's track point, the next keeps its distance",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             auto a = rig.Add(rig.crate, glm::vec3(5.0f, 1.0f, 2.0f));
             auto b = rig.Add(rig.barrel, glm::vec3(15.0f, 1.0f, 2.0f));
             c.CopyAndClear({a, b});
             g_EditorCursor = Position(6.0f);
             c.world().Paste("", false);
             const auto pasted = c.Objects();
             ASSERT_EQ(pasted.size(), 2u);
             const glm::vec3 point = c.TrackPoint(6.0f);
             // This makes the next check mean something: if the track point were at the origin, an
             // object that ignored the cursor could land close to it.
             EXPECT_GT(point.z, 1.0f) << "beat 6 lies down the track";
             EXPECT_LT(glm::length(pasted[0]->m_Transform.position - point), 1e-3f);
             // The objects were copied 10 apart in x, at 5 and 15. The first is moved to the track
             // point and the second gets the same shift, so it ends up at the point plus 10 in x.
             EXPECT_LT(glm::length(pasted[1]->m_Transform.position - (point + glm::vec3(10.0f, 0.0f, 0.0f))), 1e-3f);
             EXPECT_EQ(WorldEditRig::KeyBeats(pasted[1]->m_PositionTimeline), std::vector<float>{0.0f});
         }},
        {"an animated object keeps its keys wherever the cursor is",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             auto object = rig.Add(rig.crate, glm::vec3(1.0f, 2.0f, 3.0f));
             // The second key is what makes the object count as animated. Such an object is not
             // moved to the cursor, because its keys already say where it is at each beat.
             object->m_PositionTimeline.m_Timeline.SetValue(Position(8.0f), glm::vec3(9.0f, 2.0f, 3.0f), 0);
             c.CopyAndClear({object});
             g_EditorCursor = Position(4.0f);
             c.world().Paste("", false);
             const auto pasted = c.Objects();
             ASSERT_EQ(pasted.size(), 1u);
             const auto& keys = pasted[0]->m_PositionTimeline.m_Timeline.m_Nodes;
             ASSERT_EQ(keys.size(), 2u);
             EXPECT_EQ(keys[0].m_Value, glm::vec3(1.0f, 2.0f, 3.0f));
             EXPECT_EQ(keys[1].m_Value, glm::vec3(9.0f, 2.0f, 3.0f));
             // The cursor at beat 4 is halfway between the keys at 0 and 8, so x is 1 + (9 - 1) *
             // 4 / 8 = 5. The keys themselves are unchanged; it is the pose that follows the
             // cursor.
             EXPECT_EQ(pasted[0]->m_Transform.position, glm::vec3(5.0f, 2.0f, 3.0f)) << "posed at the cursor";
         }},
        {"on-track objects keep their beat distances to the first",
         [](ClipRig& c) {
             json list = json::array();
             for (float beat : {2.0f, 5.0f}) {
                 json element = Element("Barrel");
                 element["onTrack"] = true;
                 element["trackPosition"] = beat;
                 list.push_back(element);
             }
             g_EditorCursor = Position(10.0f);
             c.world().Paste(list.dump(), true);
             const auto pasted = c.Objects();
             ASSERT_EQ(pasted.size(), 2u);
             EXPECT_TRUE(pasted[0]->onTrack);
             // The first object goes from beat 2 to the cursor at 10, a shift of 8. The second
             // gets the same shift, 5 + 8 = 13, and stays 3 beats behind the first.
             EXPECT_EQ(pasted[0]->trackPosition, 10.0f);
             EXPECT_EQ(pasted[1]->trackPosition, 13.0f);
             EXPECT_FALSE(pasted[1]->m_Placements.empty());
         }},
        {"a parameter text pastes in the 3-D view, as an undoable command",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             ASSERT_EQ(c.world().m_EditorMode.load(), 0);
             c.world().SelectOnly(nullptr);
             c.world().Paste(
                 R"({"data":[{"InterpolationType":1,"ParameterIndex":0,"Position":2.0,"Value":0.5}],"type":"parameters"})",
                 true);
             // Parameter points are pasted through the undo history, unlike the objects, and need
             // no selected object: the value lands on the world brightness.
             ASSERT_EQ(c.world().m_UndoHistory.size(), 1u);
             EXPECT_EQ(c.world().m_WorldBrightness.m_Timeline.ValueAt(Position(2.0f)), 0.5f);
             EXPECT_TRUE(c.Objects().empty());
             // Here the data is an object and not a list of points. The text is still taken as
             // parameters, so it yields no failure message, no object and no group.
             c.world().Paste(R"({"type":"parameters","data":{}})", true);
             EXPECT_TRUE(rig.Messages().empty());
             EXPECT_TRUE(c.world().m_Groups.empty());
         }},
        {"a paste counts as an edit: quitting asks first",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             // The game asks through this dialog, so it has to exist before quitting is requested.
             rig.game().m_YesNoDialog = std::make_unique<AskYesNo>();
             c.world().Paste(json::array({Element("Crate")}).dump(), true);
             EXPECT_TRUE(rig.game().m_UnsavedEditorChanges);
             rig.game().RequestQuit(false);
             ASSERT_TRUE(rig.game().m_YesNoDialog->IsOpen());
             EXPECT_EQ(rig.game().m_YesNoDialog->m_QuestionText.GetString(), "Really quit?  You have unsaved changes.");
             // The request has only opened the question. The quit flag has to stay off until it is
             // answered.
             EXPECT_FALSE(rig.game().m_QuitGame);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ClipRig rig;
        test.run(rig);
    }
}

// Outside text: what makes no object fails alone, and what the reader holds
// back stays held back.
TEST(WorldClipboard, BadPastes) {
    struct Case {
        const char* what;
        json text;
        size_t objects;
        std::vector<std::string> messages;
        std::function<void(ClipRig&)> check;
    };
    json huge = Element("Crate");
    huge["repeat"] = 1e12;
    json negative = Element("Crate");
    negative["repeat"] = -5;
    json stringGroup = Element("Crate");
    // Each of the two elements has one entry that is no number followed by the number 1. The odd
    // entries are skipped one by one, and the shared 1 still puts both objects into one group.
    stringGroup["Groups"] = json::array({"0", 1});
    json arrayGroup = Element("Barrel");
    arrayGroup["Groups"] = json::array({json::array({0}), 1});
    json badTimeline = Element("Crate");
    badTimeline["position"] = json::array({{{"p", "two"}, {"v", json::array({1, 2, 3})}}});
    // Each bad element gives its own "Paste failed" and the rest goes on, followed by one closing
    // message for the whole paste. For [Nope, 3, Crate] that is two failures, one object and then
    // "Pasted and grouped". An object's values are taken in key order, because the json type sorts
    // its keys, so "a" is pasted before "b" although it is written second.
    const Case cases[] = {
        {"an unknown set piece and a non-object fail alone", json::array({Element("Nope"), 3, Element("Crate")}), 1,
         {"Paste failed", "Paste failed", "Pasted and grouped"}, nullptr},
        {"a timeline of the wrong kind fails alone", json::array({badTimeline, Element("Barrel")}), 1,
         {"Paste failed", "Pasted and grouped"}, nullptr},
        {"the repeat count is held to its range", json::array({huge, negative}), 2, {"Pasted and grouped"},
         [](ClipRig& c) {
             // Both counts are pulled to the nearest end of the range: 1e12 to the upper limit and
             // -5 to 0. Neither object is dropped for it.
             EXPECT_EQ(c.Objects()[0]->repeat, kMaxWorldObjectRepeat);
             EXPECT_EQ(c.Objects()[1]->repeat, 0);
         }},
        {"group entries that are no number are skipped", json::array({stringGroup, arrayGroup}), 2, {"Pasted"},
         [](ClipRig& c) {
             ASSERT_EQ(c.world().m_Groups.size(), 1u);
             EXPECT_EQ(c.world().m_Groups[0]->m_Members, c.Objects());
         }},
        {"an object's values are its elements", json{{"b", Element("Barrel")}, {"a", Element("Crate")}}, 2,
         {"Pasted and grouped"},
         [](ClipRig& c) { EXPECT_EQ(c.Objects()[0]->m_Type, c.rig->crate) << "key order"; }},
        {"a number is one element that makes nothing", json(5), 0, {"Paste failed", "Pasted and grouped"}, nullptr},
        {"null has no elements", json(nullptr), 0, {"Pasted and grouped"}, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ClipRig rig;
        // The capture starts after the rig is built, so the log lines counted below come from the
        // paste and not from the setup.
        testsupport::LogCapture log;
        rig.world().Paste(test.text.dump(), true);
        EXPECT_EQ(rig.rig->Messages(), test.messages);
        EXPECT_EQ(rig.Objects().size(), test.objects);
        if (test.check) test.check(rig);
        // This picks out the group case by its shape. It has one skipped entry in each of its two
        // elements, so two log lines are expected.
        if (test.text.is_array() && test.text.size() == 2 && test.text[0].contains("Groups"))
            EXPECT_EQ(testsupport::CountOf(log.Text(), "is no number: skipped"), 2);
    }
    // Not JSON at all, or nested past any game file.
    for (const std::string text : {std::string("{\"typename\":"), std::string(100000, '[')}) {
        // The one text is cut off and the other opens 100000 arrays, which has to be refused and
        // not followed down. Both end before anything is made, so there is no group either,
        // whereas a valid null does close with one.
        ClipRig rig;
        rig.world().Paste(text, true);
        EXPECT_EQ(rig.rig->Messages(), std::vector<std::string>{"paste failed - couldn't parse json"});
        EXPECT_TRUE(rig.world().m_Groups.empty());
    }
}

TEST(WorldClipboard, SnippetsTable) {
    struct Case {
        const char* what;
        // No value means that no snippet file is written and the saves folder does not exist when
        // the world editor starts.
        std::optional<std::string> file;
        std::function<void(ClipRig&)> run;
    };
    const Case cases[] = {
        {"a snippet under an existing name replaces it; the file lists names sorted, indented by 2",
         R"([{"Name":"b","Contents":"old"},{"Name":"a","Contents":"[]"}])",
         [](ClipRig& c) {
             WorldEditRig& rig = *c.rig;
             EXPECT_EQ(c.world().m_Snippets.size(), 2u);
             rig.Select(rig.AddMany(1));
             c.clipboard.text = "untouched";
             // With true as the second argument the selection is stored under the name and written
             // to the file. The clipboard is left alone, as the marker text shows.
             c.world().CopySelection("b", true);
             EXPECT_EQ(rig.Messages(), std::vector<std::string>{"Copied"});
             EXPECT_EQ(c.clipboard.text, "untouched");
             const std::string text = testsupport::ReadFile(c.SnippetFile());
             const json file = json::parse(text);
             ASSERT_EQ(file.size(), 2u);
             EXPECT_EQ(file[0]["Name"], "a");
             EXPECT_EQ(file[1]["Name"], "b");
             // The contents are a string that itself holds JSON, so the file has to be parsed
             // first and this text a second time.
             EXPECT_EQ(json::parse(file[1]["Contents"].get<std::string>())[0]["typename"], "Crate");
             EXPECT_EQ(text, file.dump(2));
             // The snippet pastes like the clipboard.
             c.world().Paste(c.world().m_Snippets["b"], true);
             // One object was added for the copy and one comes from the paste.
             EXPECT_EQ(c.Objects().size(), 2u);
         }},
        {"the file as read: odd elements and empty names skipped, the later name wins",
         R"([3,{"Name":""},{"Contents":"x"},{"Name":"k"},{"Name":"d","Contents":"1"},{"Name":"d","Contents":"2"}])",
         [](ClipRig& c) {
             // The 3 is no object, the empty name is refused and the element without a name has
             // nothing to be filed under. "k" has no contents and is kept with an empty text, and
             // the second "d" replaces the first.
             EXPECT_EQ(c.world().m_Snippets, (std::map<std::string, std::string>{{"d", "2"}, {"k", ""}}));
         }},
        {"a file that is no JSON reads as none", std::string("[{\"Name\":"),
         [](ClipRig& c) { EXPECT_TRUE(c.world().m_Snippets.empty()); }},
        {"Delete asks with NO preselected; NO keeps, YES erases and saves",
         R"([{"Name":"a","Contents":"1"},{"Name":"b","Contents":"2"}])",
         [](ClipRig& c) {
             AskYesNo& ask = *c.world().m_AskYesNo;
             c.world().AskDeleteSnippet("a");
             ASSERT_TRUE(ask.IsOpen());
             EXPECT_EQ(ask.m_QuestionText.GetString(), "really delete a");
             // Row 1 is NO, so accepting the question as it opens deletes nothing.
             EXPECT_EQ(ask.m_Menu.m_SelectedIndex.load(), 1);
             ask.m_NoCommand.Run();
             EXPECT_EQ(c.world().m_Snippets.size(), 2u);
             c.world().AskDeleteSnippet("a");
             ask.m_Menu.SetSelected(0, false);
             ask.m_YesCommand.Run();
             EXPECT_EQ(c.world().m_Snippets.count("a"), 0u);
             // The file is read again from disk to show that YES saves at once, with no separate
             // save needed.
             const json file = json::parse(testsupport::ReadFile(c.SnippetFile()));
             ASSERT_EQ(file.size(), 1u);
             EXPECT_EQ(file[0]["Name"], "b");
         }},
        {"a fresh install gets its saves folder", std::nullopt,
         [](ClipRig& c) {
             c.world().m_Snippets["x"] = "[]";
             // No saves folder was made for this case, so the save has to create it before it can
             // write.
             c.world().SaveSnippets();
             EXPECT_EQ(json::parse(testsupport::ReadFile(c.SnippetFile())),
                       json::parse(R"([{"Contents":"[]","Name":"x"}])"));
         }},
        {"a failed write keeps the old file whole", R"([{"Name":"old","Contents":"o"}])",
         [](ClipRig& c) {
             const std::string old = testsupport::ReadFile(c.SnippetFile());
             c.world().m_Snippets["new"] = "n";
             c.rig->Messages();
             // The next write is made to break off after 10 bytes. The old file must still be
             // there complete, which means that the new text may not be written over it in place.
             FileSystem::FailNextAtomicWriteAfterBytes(10);
             c.world().SaveSnippets();
             EXPECT_EQ(testsupport::ReadFile(c.SnippetFile()), old);
             EXPECT_EQ(c.rig->Messages(), std::vector<std::string>{"data NOT SAVED FAILED TO WRITE"});
             // The snippet stays in memory after the failure, so a later save can still write it.
             EXPECT_EQ(c.world().m_Snippets.count("new"), 1u) << "kept in memory";
         }},
        {"a saves that is a plain file gives both messages", std::nullopt,
         [](ClipRig& c) {
             // A plain file stands where the folder should be, so the folder cannot be made and
             // the write fails as well. Both steps report it, and the file in the way is neither
             // replaced nor changed.
             testsupport::WriteFile(c.folder.Path() / "saves", "a file");
             c.world().m_Snippets["new"] = "n";
             c.world().SaveSnippets();
             EXPECT_EQ(c.rig->Messages(),
                       (std::vector<std::string>{"data NOT SAVED FAILED TO OPEN", "data NOT SAVED FAILED TO WRITE"}));
             EXPECT_EQ(testsupport::ReadFile(c.folder.Path() / "saves"), "a file");
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A case with a file passes a pointer to its text and one without passes null, which tells
        // the rig to write none.
        ClipRig rig(test.file ? &*test.file : nullptr);
        test.run(rig);
    }
}

// Shift+Ctrl+C and a name at "SNIPPET NAME": the snippet file holds the
// selection under that name and the Snippets menu lists it; choosing the row
// pastes it.
TEST(WorldClipboard, SaveSnippetRowAndSnippetsMenu) {
    ClipRig c;
    WorldEditRig& rig = *c.rig;
    rig.Select(rig.AddMany(2));
    // The row is found by its shortcut, not by its label, so the test also fails if the key is no
    // longer bound in this menu.
    MenuCommand* save = nullptr;
    for (MenuItem* item : c.world().m_EditWorldMenu->m_Items)
        if (auto* row = dynamic_cast<MenuCommand*>(item); row && row->m_Shortcut.key == sf::Keyboard::C &&
                                                            row->m_Shortcut.shift && row->m_Shortcut.ctrl)
            save = row;
    ASSERT_NE(save, nullptr);
    save->Run();
    GetTextFromUser& prompt = *c.world().m_ValuePrompt;
    ASSERT_TRUE(prompt.IsOpen());
    EXPECT_EQ(prompt.m_PromptText.m_String, "SNIPPET NAME");
    // The callback is copied first, so it stays whole while it runs even if the prompt's own one
    // is replaced. Closing the prompt and then calling it stands in for typing a name and
    // confirming.
    auto answer = prompt.m_OnResult;
    prompt.m_Open = false;
    answer("towers", true);
    const json file = json::parse(testsupport::ReadFile(c.SnippetFile()));
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0]["Name"], "towers");
    EXPECT_EQ(json::parse(file[0]["Contents"].get<std::string>()).size(), 2u);
    MenuCommand* listed = nullptr;
    // The menu is searched after the answer, because the row for the new name exists only once the
    // snippet has been stored.
    for (MenuItem* item : c.world().m_SnippetsMenu->m_Items)
        if (item->m_Text == "towers") listed = dynamic_cast<MenuCommand*>(item);
    ASSERT_NE(listed, nullptr);
    rig.Messages();
    listed->Run();
    EXPECT_TRUE(WorldEditRig::Has(rig.Messages(), "Pasted and grouped"));
    // The two objects that were copied are still in the world, and the snippet adds two more.
    EXPECT_EQ(c.Objects().size(), 4u);
}
