// Spline edits, the snippet library and its files, the track clipboard, the
// track built from spline edits, its autogeneration and the random and reversed
// tracks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CoreTestSupport.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "editors/TrackEditor.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "platform/Random.h"
#include "song/Song.h"
#include "song/Track.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "TrackEditorRig.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using SplinePoints = std::vector<TrackControlPoint>;

// A piece of track as the clipboard holds it, every up vector (0, 1, 0).
std::string PieceText(const std::vector<math::Vec3>& positions) {
    // Starts as an explicit array, because a default json value is null and would print as null
    // for an empty list of positions.
    json points = json::array();
    for (const math::Vec3& p : positions)
        points.push_back({{"PositionX", p.x}, {"PositionY", p.y}, {"PositionZ", p.z}, {"UpX", 0}, {"UpY", 1}, {"UpZ", 0}});
    // The contents of a snippet are themselves JSON text, so the piece is dumped to a string here.
    // Length is a fixed 1.0 whatever the points span, so no test may read a real distance from it.
    return json{{"ControlPoints", points}, {"Length", 1.0}}.dump();
}

// The contents go in unparsed as a plain string. The file tests use this to pass text such as
// "official" or "z", which is no piece of track at all.
json SnippetEntry(const std::string& name, const std::string& contents) {
    return {{"Name", name}, {"Contents", contents}, {"Length", 100.0}};
}

// A gentle bend of `count` points 100 apart (to +x, or to -x with a negative
// `turn`): no point lies near the segment before it, so the rebuild keeps every one.
std::string Bend(int count, float turn = 1.0f) {
    // The sideways offset grows with the square of z. Point 11 of a 12-point bend has z 1100 and x
    // 0.0002 * 1100 * 1100 = 242; with a turn of -3 it has x -726.
    std::vector<math::Vec3> points;
    for (int i = 0; i < count; ++i) {
        const float z = 100.0f * static_cast<float>(i);
        points.emplace_back(turn * 0.0002f * z * z, 0.0f, z);
    }
    return PieceText(points);
}

// A and C share one shape, while B turns three times as hard the other way, so B's points can be
// told from A's by position. The name order A, B, C matters to the autogeneration tests, where the
// last name is left out of the draw.
json ThreeOfficials() {
    return json::array({SnippetEntry("A", Bend(12)), SnippetEntry("B", Bend(12, -3.0f)), SnippetEntry("C", Bend(12))});
}

// The test's own working folder with the official snippet file (and the user's,
// in saves/) and the in-process clipboard: made before the game, which reads them.
struct SnippetFolder {
    // The body runs after the members are built, so the folder and the clipboard exist by now.
    // Whatever reads the snippet files must be made after this constructor has returned.
    SnippetFolder(const json& officials, const json* user) {
        // The log stays where it is; the folder sees it as its own logs folder.
        fs::create_directories(home / "logs");
        fs::create_directory_symlink(home / "logs", folder.Path() / "logs");
        fs::create_directories(folder.Path() / "Objects");
        testsupport::WriteFile(folder.Path() / "Objects" / "TrackSnippets.json", officials.dump());
        // A null user list leaves out the saves folder as well as the file, and the fresh install
        // case relies on that. An empty array would still write a file.
        if (user) {
            fs::create_directories(folder.Path() / "saves");
            testsupport::WriteFile(folder.Path() / "saves" / "TrackSnippets.json", user->dump());
        }
        // The backend is a bare pointer to a member of this object, so it is valid only while the
        // object lives.
        platform::SetClipboardBackend(&clipboard);
    }
    // The body of a destructor runs before the members are destroyed, so the backend is taken away
    // while the clipboard it points to still exists.
    ~SnippetFolder() { platform::SetClipboardBackend(nullptr); }

    // Members are built in the order they are declared. This one must stay above the folder, so
    // that it records the working folder the test started in and not the test's own.
    const fs::path home = fs::current_path();
    testsupport::ScopedWorkingFolder folder;
    platform::MemoryClipboard clipboard;
};

// The track editor rig (a paused game on a 60 BPM song, a beat a second, 100
// track units a beat, 64 beats long) over a snippet folder, its song named
// "test" and generating its track.
class SplineRig : public SnippetFolder, public TrackEditorRig {
public:
    // Base classes are built in the order they are listed, so the snippet files are on disk and
    // the clipboard is set before the editor rig is made. Destruction goes the other way: the rig
    // goes first, while its folder and clipboard are still there.
    explicit SplineRig(const json& officials = ThreeOfficials(), bool advanced = false, const json* user = nullptr)
        : SnippetFolder(officials, user), TrackEditorRig(advanced) {
        entry->m_Name = "test";
        // Both flags start true. The case for a song without the switch sets the value to false
        // and shows that nothing is then generated, whether the value is known or not.
        entry->m_TrackSplineAutogen = entry->m_TrackSplineAutogenKnown = true;
    }
    // A live reference into the timeline, so a test can flip a flag in place. Such a change files
    // no undo entry and moves no control point until the timeline is applied again.
    std::vector<TimelineNode<Track::SplineEdit>>& edits() { return track().m_SplineEdits.m_Nodes; }
    // Writes to the timeline directly and not through the editor, so the undo history stays empty
    // and a test can count only the entries its own steps file.
    void Edit(float beat, const std::string& name, bool horizontal = false, bool vertical = false) {
        track().m_SplineEdits.SetValue(Position(beat), Track::SplineEdit{name, horizontal, vertical}, 0);
    }
    // The timeline applied from scratch.
    SplinePoints Applied() {
        // Rebuilds the control points from the edits. The result is returned by value, so a test
        // can keep it and compare it with what a later call gives.
        editor->ApplySplineEdits(song.get());
        return points();
    }
    fs::path UserFile() const { return folder.Path() / "saves" / "TrackSnippets.json"; }
};

// A distance that is not a number fails the comparison, so broken positions count as different and
// never as near.
bool SplineNear(const math::Vec3& a, const math::Vec3& b, float eps = 1e-3f) { return glm::length(a - b) <= eps; }

// Positions and up vectors may differ by the small tolerance, but the anchor flag and distance
// must match exactly. The size check comes first because the loop reads both lists by the same
// index.
bool SameSplinePoints(const SplinePoints& a, const SplinePoints& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SplineNear(a[i].position, b[i].position) || !SplineNear(a[i].up, b[i].up) || a[i].IsAnchor != b[i].IsAnchor ||
            a[i].AnchorDistance != b[i].AnchorDistance)
            return false;
    return true;
}

// Each edit gives its name, an m if it is mirrored horizontally, and a space, so B followed by a
// mirrored A reads "B Am ". Positions and the vertical flag are left out, so equal strings do not
// prove equal timelines.
std::string Names(const std::vector<TimelineNode<Track::SplineEdit>>& nodes) {
    std::string out;
    for (const auto& node : nodes) out += node.m_Value.SnippetName + (node.m_Value.HorizontalMirror ? "m" : "") + " ";
    return out;
}

}  // namespace

// ---- Spline edits ----

TEST(SplineEdits, InsertDeleteMirrorAndTheAdvancedModeItem) {
    // Each check is a function of its own, so a failed ASSERT inside it leaves only that check and
    // the loop goes on with the next case. The trace set in the loop tells which case a failure
    // belongs to.
    struct Case {
        const char* name;
        bool advanced;
        std::function<void(SplineRig&)> check;
    };
    const Case cases[] = {
        {"inserting onto an edit replaces its snippet and clears its flags; undo brings it back", false,
         [](SplineRig& rig) {
             // The edit starts with both flags set, so the checks can tell a fresh edit from one
             // that only had its name changed.
             rig.Edit(4.0f, "A", true, true);
             g_EditorCursor = Position(4.0f);
             rig.editor->InsertSnippet("B");
             ASSERT_EQ(rig.edits().size(), 1u);
             EXPECT_EQ(rig.edits()[0].m_Value.SnippetName, "B");
             EXPECT_FALSE(rig.edits()[0].m_Value.HorizontalMirror);
             EXPECT_FALSE(rig.edits()[0].m_Value.VerticalMirror);
             EXPECT_EQ(rig.narrator.requests.at(rig.narrator.requests.size() - 1).text, "inserted B  ");
             EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "insert spline edit");
             // The points follow the timeline: B's points from beat 4 on.
             EXPECT_GT(rig.points().size(), 4u);
             // Undoing has to put back the replaced edit with its name and both flags; only
             // removing the inserted one would leave the list empty.
             rig.editor->UndoAndRebuild();
             ASSERT_EQ(rig.edits().size(), 1u);
             EXPECT_EQ(rig.edits()[0].m_Value.SnippetName, "A");
             EXPECT_TRUE(rig.edits()[0].m_Value.HorizontalMirror);
             EXPECT_TRUE(rig.edits()[0].m_Value.VerticalMirror);
             EXPECT_EQ(rig.LastSpoken(), "undo insert spline edit");
         }},
        {"deleting between two edits says so and files nothing", false,
         [](SplineRig& rig) {
             rig.Edit(2.0f, "A");
             rig.Edit(6.0f, "B");
             g_EditorCursor = Position(4.0f);
             rig.Row("Delete Selected Points")->Run();
             EXPECT_EQ(rig.LastSpoken(), "nothing under cursor. ");
             EXPECT_EQ(rig.editor->HistorySize(), 0u);
             EXPECT_EQ(rig.edits().size(), 2u);
             // Now the cursor stands exactly on the second edit. The menu row was used for the
             // miss and the method is called directly for the hit, so both ways in are covered.
             g_EditorCursor = Position(6.0f);
             rig.editor->DeleteSplineEdit();
             EXPECT_EQ(rig.LastSpoken(), "Deleted. ");
             ASSERT_EQ(rig.edits().size(), 1u);
             EXPECT_EQ(rig.edits()[0].m_Value.SnippetName, "A");
             EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "delete spline edit");
         }},
        {"F twice brings the flag back with two entries", false,
         [](SplineRig& rig) {
             rig.Edit(0.0f, "A");
             g_EditorCursor = Position(0.0f);
             // The row toggles the flag, so running it again is not the same as undoing: it files
             // a second entry and speaks the opposite message.
             rig.Row("Mirror Spline Edit Horizontally")->Run();
             EXPECT_TRUE(rig.edits()[0].m_Value.HorizontalMirror);
             EXPECT_EQ(rig.LastSpoken(), "mirrored horizontally. ");
             rig.Row("Mirror Spline Edit Horizontally")->Run();
             EXPECT_FALSE(rig.edits()[0].m_Value.HorizontalMirror);
             EXPECT_EQ(rig.LastSpoken(), "not mirrored horizontally. ");
             ASSERT_EQ(rig.editor->HistorySize(), 2u);
             for (const auto& command : rig.editor->m_UndoHistory) EXPECT_EQ(command->m_Name, "Mirror spline edit");
             // Snippet A is about 1100 units long and so reaches well past beat 1, yet nothing is
             // found there. An edit is looked up by the position it starts at, not by the stretch
             // of track it covers.
             g_EditorCursor = Position(1.0f);
             rig.editor->MirrorSplineEdit();
             EXPECT_EQ(rig.LastSpoken(), "nothing under cursor. ");
             EXPECT_EQ(rig.editor->HistorySize(), 2u);
         }},
        {"a snippet item in advanced mode pastes its points and adds no edit", true,
         [](SplineRig& rig) {
             // The count is taken before the item runs, because the paste adds to the points
             // already there. Snippet A has twelve points, and all twelve must arrive.
             const size_t before = rig.points().size();
             auto& items = rig.editor->m_SnippetMenuItems;
             ASSERT_EQ(items.size(), 3u);
             EXPECT_EQ(items[0]->m_Text, "Official: A");
             items[0]->Run();
             EXPECT_EQ(rig.points().size(), before + 12u);
             EXPECT_TRUE(rig.edits().empty());
             EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "paste");
             // A name the library does not hold does nothing.
             rig.editor->InsertSnippet("nothing");
             // The count is still 1, which is the paste from above; the unknown name filed no
             // entry.
             EXPECT_EQ(rig.editor->HistorySize(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case gives it its own folder, clipboard, song and undo history, so no
        // case depends on the edits of the one before.
        SplineRig rig(ThreeOfficials(), c.advanced);
        c.check(rig);
    }
}

// ---- Snippet files ----

TEST(TrackSnippetFiles, ReadingSavingAndTheirFailures) {
    // The JSON for both snippet files is part of the case, because the rig has to write it to disk
    // before the editor is made.
    struct Case {
        const char* name;
        json officials;
        json user;  // null: no user file
        bool advanced;
        std::function<void(SplineRig&)> check;
    };
    // A default json value is null, which the loop below turns into a null pointer and so into no
    // user file.
    const json none;
    const Case cases[] = {
        {"a user and an official snippet of one name give one official item", json::array({SnippetEntry("same", "official")}),
         json::array({SnippetEntry("same", "user"), SnippetEntry("mine", "x")}), true,
         [](SplineRig& rig) {
             // The library holds one entry for each name. On a clash the official snippet takes
             // the place of the user's, contents included, so two entries remain from the three in
             // the files.
             auto& items = rig.editor->m_SnippetMenuItems;
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0]->m_Text, "mine");
             EXPECT_EQ(items[1]->m_Text, "Official: same");
             EXPECT_EQ(rig.editor->m_Snippets.at("same").contents, "official");
             EXPECT_TRUE(rig.editor->m_Snippets.at("same").official);
         }},
        {"elements without a non-empty string name are skipped; a missing length reads 0",
         json::array({json{{"Name", ""}}, json{{"Name", 5}}, json{{"Contents", "c"}}, 3, "text",
                      json{{"Name", "ok"}, {"Contents", 7}}}),
         none, true,
         [](SplineRig& rig) {
             // Six elements were written and one survives. An empty name, a numeric name, a
             // missing name, a bare number and a bare string are each passed over without stopping
             // the read, so the valid element at the end is still reached.
             ASSERT_EQ(rig.editor->m_Snippets.size(), 1u);
             // Its contents are the number 7, which is no string and reads as empty text. Bad
             // contents do not drop the snippet; only a bad name does.
             const TrackSnippet& ok = rig.editor->m_Snippets.at("ok");
             EXPECT_EQ(ok.length, 0.0f);
             EXPECT_EQ(ok.contents, "");
             EXPECT_TRUE(ok.official);
         }},
        {"a file that is no JSON, or no array, adds nothing", json("not an array"), none, true,
         [](SplineRig& rig) {
             // The rig was built on a file that is valid JSON but holds a string. The same path
             // now gets text that does not parse, and loading again must log an error and not
             // throw.
             testsupport::WriteFile(rig.folder.Path() / "Objects" / "TrackSnippets.json", "{ not json");
             testsupport::LogCapture log;
             rig.editor->LoadSnippets();
             EXPECT_TRUE(rig.editor->m_Snippets.empty());
             EXPECT_NE(log.Text().find("ERROR loading json file"), std::string::npos);
         }},
        {"Save Snippet in advanced mode writes only the user's snippets, sorted by name", ThreeOfficials(),
         json::array({SnippetEntry("zeta", "z")}), true,
         [](SplineRig& rig) {
             // The selection runs from the selected point to the range point with both ends
             // included, so 1 and 3 give three points. The default track has four, which makes 3
             // the last valid index.
             rig.editor->m_SelectedPoint = 1;
             rig.editor->m_RangePoint = 3;
             rig.editor->PromptSnippetName();
             GetTextFromUser& prompt = *rig.editor->m_TextPrompt;
             ASSERT_TRUE(prompt.IsOpen());
             EXPECT_EQ(prompt.m_PromptText.GetString(), "SNIPPET NAME");
             // Calls the prompt's result handler by hand, as if the name had been typed and
             // accepted. The handler stores the snippet, writes the file and rebuilds the menu in
             // one go, and the checks below cover all three.
             prompt.m_OnResult("alpha", true);
             // Two entries and not five: the three official snippets are in the library but must
             // not be written to the user's file.
             const json file = json::parse(testsupport::ReadFile(rig.UserFile()));
             ASSERT_EQ(file.size(), 2u) << file.dump();
             EXPECT_EQ(file[0]["Name"], "alpha");
             EXPECT_EQ(file[1]["Name"], "zeta");
             const auto& params = rig.track().m_ControlPointParams;
             // The length is the span between the parameters of the two end points, scaled by the
             // length of the whole track.
             EXPECT_NEAR(file[0]["Length"].get<double>(), (params[3] - params[1]) * rig.track().Tables().m_TranslatedLength, 1e-2);
             // Contents is JSON text stored inside JSON, so it has to be parsed a second time
             // before its points can be counted.
             EXPECT_EQ(json::parse(file[0]["Contents"].get<std::string>())["ControlPoints"].size(), 3u);
             EXPECT_EQ(rig.editor->m_SnippetMenuItems.size(), 5u);
             // A deleted user snippet leaves the file.
             rig.editor->AskDeleteSnippet("zeta");
             // Asking to delete only opens the dialog; the snippet leaves the library and the file
             // when the yes command runs.
             rig.editor->m_YesNoDialog->m_Menu.SetSelected(0, false);
             rig.editor->m_YesNoDialog->m_YesCommand.Run();
             const json after = json::parse(testsupport::ReadFile(rig.UserFile()));
             ASSERT_EQ(after.size(), 1u);
             EXPECT_EQ(after[0]["Name"], "alpha");
         }},
        {"outside advanced mode Save Snippet copies the selected spline edits and writes nothing", ThreeOfficials(),
         none, false,
         [](SplineRig& rig) {
             // The selection runs from beat 0 to beat 3 and holds the edit at beat 2. Positions
             // are copied relative to the start of the selection, so this one stays 2 - 0 = 2.
             rig.Edit(2.0f, "B", true);
             g_EditorAnchor = Position(0.0f);
             g_EditorCursor = Position(3.0f);
             rig.editor->OnSnippetNameEntered("mine", true);
             EXPECT_FALSE(fs::exists(rig.UserFile()));
             EXPECT_EQ(rig.editor->m_Snippets.count("mine"), 0u);
             // The whole text can be compared because the json type keeps the members of an object
             // sorted by key, whatever order they were set in.
             EXPECT_EQ(rig.clipboard.text,
                       R"({"SplineEdits":[{"HorizontalMirror":true,"Position":2.0,"SnippetName":"B","VerticalMirror":false}]})");
         }},
        {"a failed write keeps the old file whole", ThreeOfficials(), json::array({SnippetEntry("old", "o")}), true,
         [](SplineRig& rig) {
             const std::string old = testsupport::ReadFile(rig.UserFile());
             rig.editor->m_Snippets["new"] = TrackSnippet{false, "n", 1.0f};
             // The result is dropped on purpose, so that the comparison below holds only what the
             // save reports and nothing from the set-up.
             rig.Messages();
             // Makes the coming save break off after 10 bytes. It must be armed right before the
             // save, since it applies to the next atomic write.
             FileSystem::FailNextAtomicWriteAfterBytes(10);
             rig.editor->SaveSnippets();
             // The old text is still complete, so the new text cannot have been written over it
             // piece by piece.
             EXPECT_EQ(testsupport::ReadFile(rig.UserFile()), old);
             EXPECT_EQ(rig.Messages(), std::vector<std::string>{"data NOT SAVED FAILED TO WRITE"});
         }},
        {"a saves that is a plain file gives both messages", ThreeOfficials(), none, true,
         [](SplineRig& rig) {
             // No user file was given, so the name saves is still free. A plain file there means
             // that no folder of that name can be made and no file opened inside it.
             testsupport::WriteFile(rig.folder.Path() / "saves", "a file");
             rig.Messages();
             rig.editor->m_Snippets["new"] = TrackSnippet{false, "n", 1.0f};
             rig.editor->SaveSnippets();
             EXPECT_EQ(rig.Messages(),
                       (std::vector<std::string>{"data NOT SAVED FAILED TO OPEN", "data NOT SAVED FAILED TO WRITE"}));
             EXPECT_EQ(testsupport::ReadFile(rig.folder.Path() / "saves"), "a file");
         }},
        {"a fresh install creates saves", ThreeOfficials(), none, true,
         [](SplineRig& rig) {
             // Starting the editor must not create the folder; it appears only once there is
             // something of the user's to write.
             EXPECT_FALSE(fs::exists(rig.folder.Path() / "saves"));
             rig.editor->OnSnippetNameEntered("first", true);
             EXPECT_EQ(json::parse(testsupport::ReadFile(rig.UserFile())).size(), 1u);
         }},
        {"an official name is refused, library and file unchanged", ThreeOfficials(),
         json::array({SnippetEntry("mine", "m")}), true,
         [](SplineRig& rig) {
             // The file text and the contents of B are read before the attempt, because the check
             // is that a refusal changes neither of them.
             const std::string file = testsupport::ReadFile(rig.UserFile());
             const std::string contents = rig.editor->m_Snippets.at("B").contents;
             rig.Messages();
             rig.editor->OnSnippetNameEntered("B", true);
             EXPECT_EQ(rig.editor->m_Snippets.at("B").contents, contents);
             EXPECT_TRUE(rig.editor->m_Snippets.at("B").official);
             EXPECT_EQ(testsupport::ReadFile(rig.UserFile()), file);
             EXPECT_EQ(rig.Messages(), std::vector<std::string>{"an official snippet has that name"});
             EXPECT_EQ(rig.LastSpoken(), "an official snippet has that name");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig gets a pointer into the case, which outlives it. Null means no user file.
        SplineRig rig(c.officials, c.advanced, c.user.is_null() ? nullptr : &c.user);
        c.check(rig);
    }
}

// ---- Clipboard ----

TEST(TrackClipboard, CopyPasteAndInsertion) {
    struct Case {
        const char* name;
        bool advanced;
        std::function<void(SplineRig&)> check;
    };
    const Case cases[] = {
        {"three copied points pasted elsewhere keep their shape in the track's frame there", true,
         [](SplineRig& rig) {
             // A winding track; points 2 to 4 copied.
             rig.points().clear();
             // The points swing sideways, climb, and tilt their up vectors, so the track's frame
             // at the copied piece differs from the one at the paste place. A paste that only
             // shifted the points would not pass.
             for (int i = 0; i < 9; ++i) {
                 TrackControlPoint cp;
                 cp.position = math::Vec3(60.0f * std::sin(i * 0.8f), 10.0f * i, 150.0f * i);
                 cp.up = math::SafeNormalize(math::Vec3(0.2f * std::cos(i * 1.3f), 1.0f, 0.0f));
                 rig.points().push_back(cp);
             }
             // The points were changed behind the track's back. The point parameters and length
             // tables still describe the old track until this call, and both are needed below.
             rig.track().RebuildSpline();
             // The range point lies before the selected point here, while the case with a
             // 1000-unit track has it after. The copy must accept either order.
             rig.editor->m_SelectedPoint = 4;
             rig.editor->m_RangePoint = 2;
             rig.editor->CopyControlPoints("", false);
             // Copied out before the paste, because inserting points changes the vector these come
             // from. The end is exclusive, so this takes points 2, 3 and 4.
             const SplinePoints source(rig.points().begin() + 2, rig.points().begin() + 5);
             const json clip = json::parse(rig.clipboard.text);
             ASSERT_EQ(clip["ControlPoints"].size(), 3u);
             // Pasted at 7.5 s of song time.
             const int64_t at = rig.song->PositionToSamples(7.5);
             // The rig's song runs one beat a second at 100 units a beat, so 7.5 seconds lie 750
             // units along the track. The frame there is read before the paste reshapes the track.
             const float f = rig.track().DistanceToParam(750.0f);
             Transform there;
             rig.track().TransformAtParam(f, there, nullptr, true);
             Transform from;
             rig.track().TransformAtParam(rig.track().m_ControlPointParams[2], from, nullptr, true);
             // An output: on success it holds the index just past the last inserted point, while
             // the editor's selection moves to the first one.
             int index = 0;
             ASSERT_TRUE(rig.editor->InsertControlPointsFromJson(index, rig.song.get(), std::nullopt, at, std::nullopt));
             const int first = rig.editor->m_SelectedPoint;
             EXPECT_EQ(index, first + 3);
             // The conjugate of a unit quaternion is its inverse, so this takes off the rotation
             // at the first copied point and then puts on the rotation at the paste place.
             const math::Quat turn = there.rotation * glm::conjugate(from.rotation);
             for (int k = 0; k < 3; ++k) {
                 const TrackControlPoint& p = rig.points()[static_cast<size_t>(first + k)];
                 // The offset from the first copied point's frame is turned and then added to the
                 // paste position. Up vectors are directions, so they are turned but not shifted.
                 const math::Vec3 want = there.position + math::Rotate(turn, source[k].position - from.position);
                 EXPECT_TRUE(SplineNear(p.position, want, 1e-2f)) << k;
                 EXPECT_TRUE(SplineNear(p.up, math::Rotate(turn, source[k].up), 1e-3f)) << k;
             }
         }},
        {"parameters 0.5 apart on a 1000-unit track give Length 500", true,
         [](SplineRig& rig) {
             // Eleven points 100 apart on a straight line give a length of 1000, and point 5 lies
             // halfway along it.
             rig.points().clear();
             for (int i = 0; i <= 10; ++i) {
                 TrackControlPoint cp;
                 cp.position = math::Vec3(0.0f, 0.0f, 100.0f * i);
                 cp.up = math::Vec3(0.0f, 1.0f, 0.0f);
                 rig.points().push_back(cp);
             }
             rig.track().RebuildSpline();
             ASSERT_NEAR(rig.track().Tables().m_TranslatedLength, 1000.0f, 2.0f);
             rig.editor->m_SelectedPoint = 0;
             rig.editor->m_RangePoint = 5;
             const float span = rig.track().m_ControlPointParams[5] - rig.track().m_ControlPointParams[0];
             ASSERT_NEAR(span, 0.5f, 1e-3f);
             rig.editor->CopyControlPoints("", false);
             // Two checks with different slack. The first compares with the track's own figures
             // and is tight; the second compares with the round 500 and allows for the measured
             // length being slightly off 1000.
             EXPECT_NEAR(json::parse(rig.clipboard.text)["Length"].get<double>(), span * rig.track().Tables().m_TranslatedLength,
                         1e-2);
             EXPECT_NEAR(json::parse(rig.clipboard.text)["Length"].get<double>(), 500.0, 2.0);
         }},
        {"a selection outside the points copies nothing", true,
         [](SplineRig& rig) {
             // The default track has points 0 to 3, so both ends lie outside. The clipboard must
             // not be written at all, not even with an empty list, or the user would lose what it
             // held.
             rig.editor->m_SelectedPoint = 7;
             rig.editor->m_RangePoint = 9;
             rig.editor->CopyControlPoints("", false);
             EXPECT_EQ(rig.clipboard.setCount, 0);
         }},
        {"no edit in the span copies an empty list", false,
         [](SplineRig& rig) {
             // The edit at beat 2 lies before the span from 10 to 12. Unlike the point copy in the
             // case above, an empty selection here does replace the clipboard text.
             rig.Edit(2.0f, "A");
             g_EditorCursor = Position(12.0f);
             g_EditorAnchor = Position(10.0f);
             rig.editor->CopyControlPoints("", false);
             EXPECT_EQ(rig.clipboard.text, R"({"SplineEdits":[]})");
             EXPECT_EQ(rig.LastSpoken(), "no edits selected");
             g_EditorAnchor = Position(1.0f);
             // The span now starts at beat 1 and takes in the edit at beat 2, which is stored as 2
             // - 1 = 1.
             rig.editor->CopySplineEdits();
             EXPECT_EQ(json::parse(rig.clipboard.text)["SplineEdits"][0]["Position"], 1.0);
             EXPECT_EQ(rig.LastSpoken(), "copied 1 edits");
         }},
        {"a pasted edit replaces one at its position; no name gives an empty one", false,
         [](SplineRig& rig) {
             // Pasted positions count from the cursor at beat 4. The first lands on 4 + 1 = 5,
             // where this edit already stands, and the second on 4 + 3 = 7.
             rig.Edit(5.0f, "A", true);
             rig.clipboard.text = R"({"SplineEdits":[{"Position":1,"SnippetName":"B"},{"Position":3,"VerticalMirror":true}]})";
             g_EditorCursor = Position(4.0f);
             EXPECT_TRUE(rig.editor->PasteSplineEdits());
             ASSERT_EQ(rig.edits().size(), 2u);
             EXPECT_EQ(rig.edits()[0].m_Position.value, 5.0f);
             EXPECT_EQ(rig.edits()[0].m_Value.SnippetName, "B");
             // The pasted element has no mirror members, so they read as false. The flag of the
             // edit that stood here must not leak into the new one.
             EXPECT_FALSE(rig.edits()[0].m_Value.HorizontalMirror);
             EXPECT_EQ(rig.edits()[1].m_Position.value, 7.0f);
             EXPECT_EQ(rig.edits()[1].m_Value.SnippetName, "");
             EXPECT_TRUE(rig.edits()[1].m_Value.VerticalMirror);
             EXPECT_EQ(rig.LastSpoken(), "pasted 2 edits");
             // Two edits were pasted but one entry was filed, so a single undo takes back the
             // whole paste.
             ASSERT_EQ(rig.editor->HistorySize(), 1u);
             EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "paste spline edits");
         }},
        {"a piece inserted into a one-point track leaves only its points", true,
         [](SplineRig& rig) {
             // The points and their parameters are parallel lists, so both are cut to one element
             // by hand.
             rig.points().resize(1);
             rig.track().m_ControlPointParams.assign(1, 0.0f);
             int index = -1;
             ASSERT_TRUE(rig.editor->InsertControlPointsFromJson(index, rig.song.get(), Bend(3), 0, std::nullopt));
             // Three and not four: a single point makes no track, so the one that was there is
             // dropped and the inserted piece starts at index 0.
             ASSERT_EQ(rig.points().size(), 3u);
             EXPECT_EQ(rig.editor->m_SelectedPoint, 0);
             EXPECT_EQ(index, 3);
             // The last point of the bend, at x 0.0002 * 200 * 200 = 8, arrives exactly as written
             // in the text. It is neither turned nor shifted.
             EXPECT_TRUE(SplineNear(rig.points()[2].position, math::Vec3(0.0002f * 200.0f * 200.0f, 0.0f, 200.0f)));
         }},
        {"text that is no control-point clipboard inserts nothing and files nothing", true,
         [](SplineRig& rig) {
             const SplinePoints before = rig.points();
             // The texts fail at different stages: some do not parse, some parse to something
             // other than an object, and some are objects whose points are missing or not a list.
             // The last one nests deeply and is never closed.
             for (const char* text : {"not json", "[1,2]", "5", "\"text\"", R"({"ControlPoints":3})", "{}",
                                      "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}) {
                 int index = 0;
                 EXPECT_FALSE(rig.editor->InsertControlPointsFromJson(index, rig.song.get(), std::string(text), 0,
                                                                       std::nullopt))
                     << text;
                 // The same text also goes through the clipboard, because pasting is a second way
                 // into the same reading code and must not file an entry for a failure.
                 rig.clipboard.text = text;
                 rig.editor->PasteControlPoints(std::nullopt, std::nullopt);
             }
             EXPECT_TRUE(SameSplinePoints(rig.points(), before));
             EXPECT_EQ(rig.editor->HistorySize(), 0u);
         }},
        {"text that is no spline-edit clipboard is invalid clipboard data", false,
         [](SplineRig& rig) {
             for (const char* text : {"not json", "[]", "7", R"({"SplineEdits":{}})", R"({"Other":[]})"}) {
                 // Cleared for each text; otherwise the message from the text before would satisfy
                 // the check below.
                 rig.narrator.requests.clear();
                 rig.clipboard.text = text;
                 EXPECT_FALSE(rig.editor->PasteSplineEdits()) << text;
                 EXPECT_EQ(rig.LastSpoken(), "invalid clipboard data") << text;
             }
             EXPECT_EQ(rig.editor->HistorySize(), 0u);
         }},
        {"elements that are no objects and members that are no numbers read as zeros; frames stay finite", true,
         [](SplineRig& rig) {
             // The first element is no object, and the second has a string and a boolean where
             // numbers belong. Both still become points, so the four default points grow to six,
             // with up vectors of zero length among them.
             rig.clipboard.text = R"({"ControlPoints":[1,{"PositionZ":"far","UpY":true}]})";
             g_EditorCursor = Position(2.0f);
             rig.game->m_SongSamplePosition = rig.song->PositionToSamples(2.0);
             rig.editor->PasteControlPoints(std::nullopt, std::nullopt);
             ASSERT_EQ(rig.points().size(), 6u);
             // Adding the parts up is enough to test them together, since one infinite or
             // undefined part makes the sum infinite or undefined too.
             for (const TrackControlPoint& cp : rig.points())
                 EXPECT_TRUE(std::isfinite(cp.position.x + cp.position.y + cp.position.z));
             // Walks the track in steps of a twentieth, because a zero up vector or two points in
             // one place could spoil the frames between the points even where the points
             // themselves are finite.
             for (float x = 0.0f; x <= 1.0f; x += 0.05f) {
                 math::Vec3 at;
                 math::Quat rotation;
                 rig.track().FrameAt(x, at, rotation);
                 EXPECT_TRUE(std::isfinite(at.x + at.y + at.z)) << x;
                 EXPECT_TRUE(std::isfinite(rotation.x + rotation.y + rotation.z + rotation.w)) << x;
             }
         }},
        {"points beyond 1e6 are refused by the rebuild, the previous track kept", true,
         [](SplineRig& rig) {
             // The length and the end frame are read before the paste. Afterwards the length must
             // be exactly equal, since a refused rebuild leaves the tables as they were.
             const float length = rig.track().Tables().m_Length;
             const TrackFrame end = rig.track().PointAt(1.0f, true, false);
             testsupport::LogCapture log;
             rig.editor->PasteControlPoints(R"({"ControlPoints":[{"PositionX":1e20}]})", 0);
             EXPECT_NE(log.Text().find("is not finite or lies beyond"), std::string::npos) << log.Text();
             EXPECT_EQ(rig.track().Tables().m_Length, length);
             EXPECT_TRUE(SplineNear(rig.track().PointAt(1.0f, true, false).point, end.point));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineRig rig(ThreeOfficials(), c.advanced);
        c.check(rig);
    }
}

// ---- Application ----

TEST(SplineEditApplication, CutsMirrorsEndsAndFallbacks) {
    struct Case {
        const char* name;
        std::function<void(SplineRig&)> check;
    };
    const Case cases[] = {
        {"the second of two edits two beats apart cuts the first snippet's points after it", [](SplineRig& rig) {
             // With only A in place, the points and their parameters show where the cut must fall
             // once B is added.
             rig.Edit(0.0f, "A");
             const SplinePoints first = rig.Applied();
             ASSERT_EQ(first.size(), 12u);
             // What the second edit keeps: points up to a quarter second after beat 2.
             const float x = rig.track().SampleToParam(rig.song->PositionToSamples(2.0) + 11025);
             // Beat 2 is 200 units along and a quarter second adds 25, so points up to about 225
             // units are kept. Those of A at z 0, 100 and 200 pass and the one at 300 does not.
             size_t kept = 0;
             while (kept < first.size() && rig.track().m_ControlPointParams[kept] <= x) ++kept;
             // Makes sure the cut falls inside A. If nothing or everything were kept, the loops
             // below would prove nothing.
             ASSERT_GT(kept, 1u);
             ASSERT_LT(kept, first.size());
             rig.Edit(2.0f, "B");
             const SplinePoints both = rig.Applied();
             for (size_t i = 0; i < kept; ++i) EXPECT_TRUE(SplineNear(both[i].position, first[i].position)) << i;
             // Then B from the track point at beat 2 (that point itself may go as too
             // close to the segment before it), and nothing more of A.
             EXPECT_GE(both.size(), kept + 11u);
             EXPECT_LE(both.size(), kept + 12u);
             for (size_t i = kept; i < both.size(); ++i)
                 for (size_t j = kept; j < first.size(); ++j) EXPECT_FALSE(SplineNear(both[i].position, first[j].position, 1.0f));
         }},
        {"a mirrored first edit is its mirror image, its first point unchanged", [](SplineRig& rig) {
             rig.Edit(0.0f, "A");
             const SplinePoints plain = rig.Applied();
             // The plane through the first point holding the track's direction and up there.
             math::Vec3 at, side;
             math::Quat rotation;
             // The side vector is the normal of the mirror plane. It has to be read from the plain
             // track, before the mirrored one replaces it.
             rig.track().FrameAt(rig.track().m_ControlPointParams[0], at, rotation, &side);
             rig.edits()[0].m_Value.HorizontalMirror = true;
             const SplinePoints mirrored = rig.Applied();
             ASSERT_EQ(mirrored.size(), plain.size());
             EXPECT_TRUE(SplineNear(mirrored[0].position, plain[0].position));
             const math::Vec3 q = plain[0].position;
             for (size_t i = 1; i < plain.size(); ++i) {
                 const math::Vec3 p = math::ReflectInPlane(plain[i].position, q, side);
                 EXPECT_TRUE(SplineNear(mirrored[i].position, p, 1e-2f)) << i;
                 // An up vector is a direction, so it cannot be reflected as a point. Its tip is
                 // reflected instead, and the reflected foot is taken away from the result.
                 const math::Vec3 up = math::SafeNormalize(math::ReflectInPlane(plain[i].position + plain[i].up, q, side) - p);
                 EXPECT_TRUE(SplineNear(mirrored[i].up, up, 1e-3f)) << i;
             }
             // Unmirrored, the last point lies at about x 242, so a clearly negative x shows that
             // the bend changed sides.
             EXPECT_LT(mirrored.back().position.x, -1.0f) << "the bend to +x turns to -x";
         }},
        {"a mirrored later edit reflects in one upright plane through its first point", [](SplineRig& rig) {
             // The mirrored edit comes second, so its plane stands wherever A has led the track by
             // beat 2. The test works the plane out from the moved points, as it does not know it
             // beforehand.
             rig.Edit(0.0f, "A");
             rig.Edit(2.0f, "B");
             const SplinePoints plain = rig.Applied();
             rig.edits()[1].m_Value.HorizontalMirror = true;
             const SplinePoints mirrored = rig.Applied();
             ASSERT_EQ(mirrored.size(), plain.size());
             // A unchanged up to the second edit, B's first point too.
             size_t same = 0;
             while (same < plain.size() && SplineNear(mirrored[same].position, plain[same].position)) ++same;
             // Same counts the points that did not move, and so is the index of the first that
             // did. The point before it is B's first, which lies in the plane.
             ASSERT_GE(same, 3u);
             ASSERT_LT(same, plain.size());
             // Every later point moved across one plane: the moves share a
             // direction across the track, and their midpoints lie in the plane.
             const math::Vec3 n = math::SafeNormalize(mirrored[same].position - plain[same].position);
             // A normal without a vertical part means that the plane stands upright, so mirroring
             // leaves every height as it was.
             EXPECT_NEAR(n.y, 0.0f, 1e-3f);
             // The midpoint between a point and its image lies in the mirror plane. Its dot
             // product with the normal gives the offset of the plane, which must come out the same
             // for every later pair.
             const float offset = glm::dot(n, 0.5f * (mirrored[same].position + plain[same].position));
             for (size_t i = same; i < plain.size(); ++i) {
                 const math::Vec3 move = mirrored[i].position - plain[i].position;
                 // The cross product of parallel vectors is zero. The tolerance grows with the
                 // length of the move but never falls below that for one unit, so short moves are
                 // not held to an impossible precision.
                 EXPECT_LT(glm::length(glm::cross(n, move)), 1e-2f * std::max(1.0f, glm::length(move))) << i;
                 EXPECT_NEAR(glm::dot(n, 0.5f * (mirrored[i].position + plain[i].position)), offset, 1e-2f) << i;
             }
             // The plane holds the track's direction at the edit: A's last kept point lies near it.
             EXPECT_LT(std::fabs(glm::dot(n, plain[same - 1].position) - offset), 20.0f);
         }},
        {"points past the song's end go", [](SplineRig& rig) {
             // The song ends at beat 5.5, which is 550 units along. The bend's point at z 500 lies
             // before that and the one at z 600 beyond it, so the last point left has a z between
             // 500 and 560.
             rig.game->m_SongEndSample = rig.song->PositionToSamples(5.5);
             rig.Edit(0.0f, "A");
             const SplinePoints points = rig.Applied();
             // Fewer than four points would bring in the default track, and the checks below would
             // then look at the wrong points.
             ASSERT_GE(points.size(), 4u);
             EXPECT_LT(points.size(), 12u);
             EXPECT_LE(points.back().position.z, 560.0f);
             EXPECT_GE(points.back().position.z, 500.0f);
         }},
        {"a point within 10 units of the segment before it goes", [](SplineRig& rig) {
             // The fourth point is only 5 units from the end of the segment before it and is
             // dropped. The other five stay, so the point at z 300 moves from index 4 to index 3.
             rig.editor->m_Snippets["D"] =
                 TrackSnippet{true, PieceText({{0, 0, 0}, {10, 0, 100}, {40, 0, 200}, {40, 0, 205}, {90, 0, 300}, {160, 0, 400}}), 1};
             rig.Edit(0.0f, "D");
             const SplinePoints points = rig.Applied();
             ASSERT_EQ(points.size(), 5u);
             EXPECT_TRUE(SplineNear(points[3].position, math::Vec3(90, 0, 300)));
         }},
        {"under four points give the default straight track", [](SplineRig& rig) {
             // Three points are one too few for a track, so they are replaced, not filled up: the
             // result has the four default points and none of the snippet's.
             rig.editor->m_Snippets["short"] = TrackSnippet{true, PieceText({{0, 0, 0}, {30, 0, 100}, {80, 0, 200}}), 1};
             rig.Edit(0.0f, "short");
             EXPECT_TRUE(SameSplinePoints(rig.Applied(), MakeDefaultControlPoints()));
             EXPECT_EQ(rig.track().m_ControlPointParams.size(), 4u);
         }},
        {"an unknown snippet contributes nothing", [](SplineRig& rig) {
             // The unknown edit stands at beat 3, in the middle of A. It must not even cut A short
             // there, as a known snippet would.
             rig.Edit(0.0f, "A");
             const SplinePoints plain = rig.Applied();
             rig.Edit(3.0f, "nobody");
             EXPECT_TRUE(SameSplinePoints(rig.Applied(), plain));
             // With the unknown edit alone there are no points at all, which ends in the same
             // default track as having too few.
             rig.edits().clear();
             rig.Edit(0.0f, "nobody");
             EXPECT_TRUE(SameSplinePoints(rig.Applied(), MakeDefaultControlPoints()));
         }},
        {"VerticalMirror changes nothing", [](SplineRig& rig) {
             rig.Edit(0.0f, "A");
             rig.Edit(3.0f, "B");
             const SplinePoints plain = rig.Applied();
             // The flag is set on both the first and the later edit, since the mirror tests above
             // show each placed in its own way.
             rig.edits()[0].m_Value.VerticalMirror = rig.edits()[1].m_Value.VerticalMirror = true;
             EXPECT_TRUE(SameSplinePoints(rig.Applied(), plain));
             EXPECT_EQ(rig.track().SplineVersion, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineRig rig;
        c.check(rig);
    }
}

// ---- Autogeneration ----

TEST(TrackAutogeneration, DrawsSeedsGuardsAndThreads) {
    struct Case {
        const char* name;
        json officials;
        std::function<void(SplineRig&)> check;
    };
    // All names share one bend, so in these cases only the drawn names and the mirror flags can
    // make two generated tracks differ.
    auto officials = [](std::vector<std::string> names) {
        json out = json::array();
        for (const std::string& n : names) out.push_back(SnippetEntry(n, Bend(12)));
        return out;
    };
    const Case cases[] = {
        {"A, B, C give B, A, B, ...", ThreeOfficials(), [](SplineRig& rig) {
             // C is last in name order and is never drawn, and no name may follow itself. That
             // leaves only A and B taking turns, so the sequence can be checked without knowing
             // the draws.
             rig.editor->AutogenerateTrack(rig.song.get(), true);
             const std::vector<Position> positions = rig.song->GetBeatPositions(16.0f);
             ASSERT_EQ(positions.size(), 8u);
             ASSERT_EQ(rig.edits().size(), positions.size());
             for (size_t i = 0; i < positions.size(); ++i) {
                 EXPECT_EQ(rig.edits()[i].m_Position.value, positions[i].value);
                 EXPECT_EQ(rig.edits()[i].m_Value.SnippetName, i % 2 == 0 ? "B" : "A") << i;
                 EXPECT_FALSE(rig.edits()[i].m_Value.VerticalMirror);
             }
             EXPECT_EQ(rig.LastSpoken(), "Autogenerating track...\n");
             EXPECT_GT(rig.points().size(), 4u);
         }},
        {"names with equal signed byte sums give the same edits", officials({"A", "B", "C", "D", "E", "F"}),
         [](SplineRig& rig) {
             // The seed comes from the sum of the bytes read as signed: 97 + 98 - 23 = 172. The
             // second name has the same bytes in another order and so the same sum.
             rig.entry->m_Name = "ab\xe9";
             rig.editor->AutogenerateTrack(rig.song.get(), false);
             const std::string first = Names(rig.edits());
             const SplinePoints points = rig.points();
             // The literal is split because a hex escape takes every hex digit that follows, and
             // both b and a are hex digits.
             rig.entry->m_Name = "\xe9" "ba";
             rig.editor->AutogenerateTrack(rig.song.get(), false);
             EXPECT_EQ(Names(rig.edits()), first);
             EXPECT_TRUE(SameSplinePoints(rig.points(), points));
             // Another sum, other draws.
             rig.entry->m_Name = "abc";
             // This name sums to 97 + 98 + 99 = 294. Each call replaces the timeline, so the names
             // compared below come from this run alone.
             rig.editor->AutogenerateTrack(rig.song.get(), false);
             EXPECT_NE(Names(rig.edits()), first);
             // Never the last in name order, never one twice in a row.
             for (size_t i = 0; i < rig.edits().size(); ++i) {
                 EXPECT_NE(rig.edits()[i].m_Value.SnippetName, "F");
                 if (i > 0) EXPECT_NE(rig.edits()[i].m_Value.SnippetName, rig.edits()[i - 1].m_Value.SnippetName);
             }
         }},
        {"a song without the switch is unchanged even with the announcement on", ThreeOfficials(), [](SplineRig& rig) {
             rig.Edit(3.0f, "C");
             // Runs with the switch unknown and then known but off. In both, the user's own edit,
             // the points and the narrator must stay untouched, although the announcement was
             // asked for.
             for (bool known : {false, true}) {
                 rig.entry->m_TrackSplineAutogenKnown = known;
                 rig.entry->m_TrackSplineAutogen = false;
                 const SplinePoints before = rig.points();
                 rig.editor->AutogenerateTrack(rig.song.get(), true);
                 EXPECT_EQ(Names(rig.edits()), "C ");
                 EXPECT_TRUE(SameSplinePoints(rig.points(), before));
                 EXPECT_TRUE(rig.narrator.requests.empty());
             }
         }},
        {"no official snippet leaves the timeline", json::array(), [](SplineRig& rig) {
             // The library is not empty, but its one snippet is the user's and cannot be drawn.
             // The check for official snippets must come before the timeline is cleared, or the
             // edit at beat 3 would be lost.
             rig.editor->m_Snippets["mine"] = TrackSnippet{false, Bend(12), 1};
             rig.Edit(3.0f, "mine");
             rig.editor->AutogenerateTrack(rig.song.get(), false);
             EXPECT_EQ(Names(rig.edits()), "mine ");
         }},
        {"the loading and main threads give one timeline for one name", officials({"A", "B", "C", "D", "E"}),
         [](SplineRig& rig) {
             // Puts the random generator in a state that has nothing to do with the song, to show
             // that the result follows from the name alone.
             platform::Srand(1234);
             std::thread loading([&rig] { DoTrackSplineAutogen(rig.song.get()); });
             // Joined before anything is read, because the thread works on the same song and track
             // as the test.
             loading.join();
             const std::string there = Names(rig.edits());
             const SplinePoints points = rig.points();
             // Uses up one draw between the two runs, so the second would differ if it went on
             // from the generator's current state without seeding it again.
             platform::Rand();
             rig.editor->AutogenerateTrack(rig.song.get(), true);
             EXPECT_EQ(Names(rig.edits()), there);
             EXPECT_TRUE(SameSplinePoints(rig.points(), points));
         }},
        {"one official snippet: the load ends with a track", officials({"only"}), [](SplineRig& rig) {
             testsupport::LogCapture log;
             std::thread loading([&rig] { DoTrackSplineAutogen(rig.song.get()); });
             loading.join();
             // With one snippet, the rules against the last name and against repeats cannot be
             // kept. The draw has to give them up, since waiting for another name would never end.
             ASSERT_EQ(rig.edits().size(), 8u);
             for (const auto& node : rig.edits()) EXPECT_EQ(node.m_Value.SnippetName, "only");
             EXPECT_GT(rig.points().size(), 4u);
             EXPECT_NE(log.Text().find("track autogeneration: only 1 official snippets"), std::string::npos);
         }},
        {"two official snippets: the load ends with a track", officials({"one", "two"}), [](SplineRig& rig) {
             std::thread loading([&rig] { DoTrackSplineAutogen(rig.song.get()); });
             loading.join();
             ASSERT_EQ(rig.edits().size(), 8u);
             bool two = false;
             // "two" is the last in name order and would be left out of a longer list. With only
             // two snippets it must turn up somewhere among the eight edits.
             for (const auto& node : rig.edits()) two = two || node.m_Value.SnippetName == "two";
             EXPECT_TRUE(two) << "both may be drawn";
             EXPECT_GT(rig.points().size(), 4u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineRig rig(c.officials);
        c.check(rig);
    }
}

// The game's own snippets on a three-minute song at 128 BPM: the placements, the
// control points and their parameters, to the bit, as they were stored. A faster
// rebuild must not move the generated track.
TEST(TrackAutogeneration, OfficialSnippetsGiveTheStoredTrack) {
    // Reads the snippets the game ships, so changing that file changes the generated track and the
    // stored one has to be written anew.
    const fs::path content = fs::path(KORVANE_SOURCE_DIR) / "content" / "Objects" / "TrackSnippets.json";
    const json officials = json::parse(testsupport::ReadFile(content), nullptr, false);
    ASSERT_TRUE(officials.is_array());
    SplineRig rig(officials);
    rig.entry->m_Name = "Aldravo";
    // The rig's own tempo is removed first, so that 128 BPM holds from the start of the song.
    rig.entry->m_BPMChanges.m_Timeline.m_Nodes.clear();
    rig.entry->m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
    rig.song->RebuildTempoMap();
    // Three minutes at 128 beats a minute are 384 beats. The conversion to samples uses the tempo
    // map, so the end can only be set after the map is rebuilt.
    rig.game->m_SongEndSample = rig.song->PositionToSamples(128.0 * 3.0);
    rig.editor->AutogenerateTrack(rig.song.get(), false);

    json placements = json::array();
    for (const auto& node : rig.edits())
        placements.push_back({node.m_Position.value, node.m_Value.SnippetName, node.m_Value.HorizontalMirror});
    json points = json::array();
    for (const TrackControlPoint& cp : rig.points())
        points.push_back({cp.position.x, cp.position.y, cp.position.z, cp.up.x, cp.up.y, cp.up.z, cp.IsAnchor,
                          cp.AnchorDistance});
    const json generated = {{"Placements", placements}, {"Points", points}, {"Params", rig.track().m_ControlPointParams}};
    const fs::path stored = fs::path(KORVANE_SOURCE_DIR) / "tests" / "editors" / "fixtures" / "AutogeneratedTrack.json";
    // Setting the variable rewrites the stored track from this run, and the comparison below then
    // reads that new file. Leave it unset to check against the earlier track.
    if (std::getenv("KORVANE_WRITE_FIXTURES")) testsupport::WriteFile(stored, generated.dump(1, '\t') + "\n");
    // One placement every 16 beats over 384 beats gives 384 / 16 = 24.
    EXPECT_EQ(placements.size(), 24u);
    // Floats go through doubles, which keep every bit.
    EXPECT_EQ(generated, json::parse(testsupport::ReadFile(stored), nullptr, false)) << generated.dump(1);
}

// ---- Whole-track edits ----

TEST(TrackEditorWholeTrack, RandomAndReversedTracksUndo) {
    SplineRig rig(ThreeOfficials(), true);
    const SplinePoints before = rig.points();
    // The draws the random track makes: 50 points and two more per odd draw.
    platform::Srand(99);
    size_t expected = 0;
    for (int n = 0; n < 50; ++n) {
        ++expected;
        // The first four draws of a point are thrown away here, but they must be made. The number
        // and order of draws has to match the editor's, as one more or less would shift every
        // later odd or even result.
        for (int k = 0; k < 4; ++k) platform::Rand();
        if (platform::Rand() & 1) {
            platform::Rand();
            expected += 2;
        }
    }
    // Seeds again with the same number, so the editor sees the very sequence that was just counted
    // through.
    platform::Srand(99);
    rig.editor->RandomTrack();
    ASSERT_EQ(rig.points().size(), expected);
    // More than 50 means that at least one draw was odd, so the branch that adds two points did
    // run.
    EXPECT_GT(expected, 50u);
    EXPECT_EQ(rig.points()[0].position, math::Vec3(0.0f));
    for (const TrackControlPoint& cp : rig.points()) {
        EXPECT_EQ(cp.up, math::Vec3(0.0f, -1.0f, 0.0f));
        EXPECT_FALSE(cp.IsAnchor);
    }
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "random track");
    const SplinePoints random = rig.points();

    // Reversed: every point as it was, in reverse order, anchors too.
    rig.points()[3].IsAnchor = true;
    rig.points()[3].AnchorDistance = 123.0f;
    // Taken after the anchor is set by hand, so that the reversal is checked on a point whose
    // anchor values differ from the rest.
    const SplinePoints forward = rig.points();
    rig.editor->ReverseTrack();
    ASSERT_EQ(rig.points().size(), forward.size());
    for (size_t i = 0; i < forward.size(); ++i) {
        const TrackControlPoint& a = rig.points()[i];
        // Index i of the reversed track is matched with the last index minus i, so the first point
        // meets the last. The values must be exactly equal, as reversing only moves points and
        // computes nothing.
        const TrackControlPoint& b = forward[forward.size() - 1 - i];
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.up, b.up);
        EXPECT_EQ(a.IsAnchor, b.IsAnchor);
        EXPECT_EQ(a.AnchorDistance, b.AnchorDistance);
    }
    EXPECT_EQ(rig.editor->m_UndoHistory.back()->m_Name, "reverse track");
    // Entries are undone newest first. This one brings back the track as it stood just before the
    // reversal, with the anchor that was set by hand.
    rig.editor->UndoAndRebuild();
    EXPECT_TRUE(SameSplinePoints(rig.points(), forward));
    EXPECT_EQ(rig.LastSpoken(), "undo reverse track");
    rig.editor->UndoAndRebuild();
    EXPECT_TRUE(SameSplinePoints(rig.points(), before));
    EXPECT_EQ(rig.LastSpoken(), "undo random track");
    rig.editor->RedoAndRebuild();
    // The redone track has no anchor at point 3, so the entry kept the points as the random track
    // left them and was not touched by the later change made directly to the live points.
    EXPECT_TRUE(SameSplinePoints(rig.points(), random));
}
