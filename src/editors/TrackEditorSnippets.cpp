// The track editor's snippet library with its two files, and the track
// clipboard: control points in advanced mode, spline edits otherwise.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "editors/SplineEditCommand.h"
#include "editors/TrackEditor.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Narrator.h"

using nlohmann::json;

namespace {

// LoadSnippets and SaveSnippets both take the path from here, so what is saved is what the next
// load reads.
std::string UserSnippetsPath() { return GameFolderPath() + "\\saves\\TrackSnippets.json"; }

void SnippetSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// Without a running Game the message is dropped.
void SnippetScreenMessage(const std::string& text) {
    if (Game* game = Game::Get()) game->PostScreenMessage(text, false);
}

// Clipboard and snippet texts come from outside: a text that is no JSON, or
// nests deeper than the game's files ever do, is no value.
json ParseTrackText(const std::string& text) {
    // The depth is checked before the parser sees the text. Too deep a text yields the same
    // discarded value as a failed parse, so callers have one failure to handle.
    if (FileSystem::JsonNestingTooDeep(text)) return json(json::value_t::discarded);
    // With exceptions turned off, the parser returns a discarded value for bad text instead of
    // throwing.
    return json::parse(text, nullptr, false);
}

// The member when present and of the wanted kind.
const json* SnippetMember(const json& object, const char* key) {
    // A discarded value is no object either, so a clip that failed to parse ends here as a null
    // member and needs no test of its own in the paste methods.
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    // The pointer leads into the object passed in, which must outlive it. The kind of the value is
    // left for the caller to test.
    return it == object.end() ? nullptr : &*it;
}

// A missing member or one that is no number reads as 0. Whole numbers count as numbers too, so 12
// reads as 12.0.
float SnippetNumber(const json& object, const char* key) {
    const json* value = SnippetMember(object, key);
    return value && value->is_number() ? value->get<float>() : 0.0f;
}

// Only a JSON true gives true; the number 1 or the text "true" reads as false.
bool SnippetFlag(const json& object, const char* key) {
    const json* value = SnippetMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

// ---- The library ----

void TrackEditor::ReadSnippetFile(const std::string& text, bool official, std::map<std::string, TrackSnippet>& library) {
    // Entries are added to what the library already holds. One bad element is skipped without
    // losing the rest, and an entry whose name is already there replaces the earlier one.
    const json root = ParseTrackText(text);
    if (root.is_discarded()) {
        Logger::Get() << "ERROR loading json file\n";
        return;
    }
    if (!root.is_array()) return;
    for (const json& element : root) {
        if (!element.is_object()) continue;
        const json* name = SnippetMember(element, "Name");
        if (!name || !name->is_string() || name->get<std::string>().empty()) continue;
        TrackSnippet snippet;
        snippet.official = official;
        if (const json* contents = SnippetMember(element, "Contents"); contents && contents->is_string())
            snippet.contents = contents->get<std::string>();
        snippet.length = SnippetNumber(element, "Length");
        library[name->get<std::string>()] = std::move(snippet);
    }
}

// Rebuilds the whole library from disk, so entries that were never saved are dropped.
void TrackEditor::LoadSnippets() {
    m_Snippets.clear();
    Game* game = Game::Get();
    const std::string official = (game ? game->m_AssetFolder : std::string()) + "Objects\\TrackSnippets.json";
    const std::string paths[2] = {UserSnippetsPath(), official};
    // The order matters: the user's file is read first, so an official snippet of the same name
    // replaces the user's. CopyControlPoints refuses official names for that reason.
    for (int file = 0; file < 2; ++file) {
        std::vector<uint8_t> bytes;
        // A file that cannot be read is passed over, and the other one still loads.
        if (!FileSystem::ReadFile(paths[file], bytes)) continue;
        ReadSnippetFile(std::string(bytes.begin(), bytes.end()), file == 1, m_Snippets);
    }
    Logger::Get() << "track snippets: " << m_Snippets.size() << "\n";
}

// Writes the complete set of user snippets each time; nothing is appended to the old file.
void TrackEditor::SaveSnippets() {
    json out = json::array();
    for (const auto& [name, snippet] : m_Snippets) {
        // Official snippets come back from their own file at the next load, so they stay out of
        // the user's.
        if (snippet.official) continue;
        // The braced name and value pairs form one JSON object, with the member names that
        // ReadSnippetFile looks up.
        out.push_back({{"Contents", snippet.contents}, {"Length", static_cast<double>(snippet.length)}, {"Name", name}});
    }
    // The old file stays whole until the new one is complete.
    platform::CreateDirectoryWin(GameFolderPath() + "\\saves");
    std::string failedStep;
    if (FileSystem::WriteFileAtomically(platform::NativePath(UserSnippetsPath()), out.dump(2), &failedStep)) return;
    const std::string text = FileSystem::SaveFailureText(failedStep);
    Logger::Get() << "saves\\TrackSnippets.json: " << failedStep << "\n";
    // A file that cannot be opened is not written either; a failed rename
    // leaves the write undone.
    if (text == "NOT SAVED FAILED TO OPEN") SnippetScreenMessage("data NOT SAVED FAILED TO OPEN");
    SnippetScreenMessage("data NOT SAVED FAILED TO WRITE");
}

// ---- Copy ----

void TrackEditor::CopyControlPoints(const std::string& name, bool save) {
    // Outside advanced mode name and save play no part: the edits go to the clipboard and the
    // library stays as it is.
    if (!AdvancedMode()) {
        CopySplineEdits();
        return;
    }
    Track* track = CurrentTrack();
    if (!track) return;
    json points = json::array();
    float length = 0.0f;
    {
        // The lock covers both the range check and the reading, so the points cannot change in
        // between. It is released before the clipboard or the disk is touched.
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        const auto [lo, hi] = SelectedRange();
        const auto& params = track->m_ControlPointParams;
        // Each end needs a point and a parameter: the loop reads the points, and the length below
        // reads the parameters.
        if (lo < 0 || !ValidPoint(lo) || !ValidPoint(hi) || static_cast<size_t>(hi) >= params.size()) return;
        Transform frame;
        // The points are stored relative to the track's frame at the first selected one, so the
        // piece can be pasted anywhere. With an unrotated frame at (10, 0, 0), a point at (12, 0,
        // 3) is stored as (2, 0, 3); pasted at an unrotated frame at (50, 0, 0) it lands on (52,
        // 0, 3).
        track->TransformAtParam(params[static_cast<size_t>(lo)], frame, nullptr, true);
        // The conjugate equals the inverse only for a unit quaternion, so the frame's rotation has
        // to be normalized.
        const math::Quat inverse = glm::conjugate(frame.rotation);
        for (int i = lo; i <= hi; ++i) {
            const TrackControlPoint& cp = track->m_ControlPoints[static_cast<size_t>(i)];
            const math::Vec3 p = math::Rotate(inverse, cp.position - frame.position);
            // Up is a direction: it is turned into the frame but not shifted by its position.
            const math::Vec3 up = math::Rotate(inverse, cp.up);
            points.push_back({{"PositionX", static_cast<double>(p.x)},
                              {"PositionY", static_cast<double>(p.y)},
                              {"PositionZ", static_cast<double>(p.z)},
                              {"UpX", static_cast<double>(up.x)},
                              {"UpY", static_cast<double>(up.y)},
                              {"UpZ", static_cast<double>(up.z)}});
        }
        // Parameters 0.25 and 0.5 with a translated length of 2000 give 500. A single selected
        // point gives 0.
        length = (params[static_cast<size_t>(hi)] - params[static_cast<size_t>(lo)]) * track->Tables().m_TranslatedLength;
    }
    json clip = json::object();
    clip["ControlPoints"] = std::move(points);
    clip["Length"] = static_cast<double>(length);
    const std::string text = clip.dump();
    if (!save) {
        platform::SetClipboardText(text);
        return;
    }
    // The official file is never written: a snippet saved under an official
    // name would be gone after a restart.
    if (auto found = m_Snippets.find(name); found != m_Snippets.end() && found->second.official) {
        GetNarratedChannel() << "an official snippet has that name";
        return;
    }
    // A user snippet that already has this name is overwritten without asking.
    TrackSnippet& snippet = m_Snippets[name];
    snippet.contents = text;
    snippet.length = length;
    SaveSnippets();
}

void TrackEditor::CopySplineEdits() {
    Track* track = CurrentTrack();
    if (!track) return;
    // The cursor may stand before or after the anchor, so the two are put in order first.
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    json edits = json::array();
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        for (const auto& node : track->m_SplineEdits.m_Nodes) {
            const float p = node.m_Position.value;
            // Both ends belong to the range. Positions are stored from its start: with a range of
            // 8 to 16, a node at 12 is stored as 4.
            if (p < lo || p > hi) continue;
            edits.push_back({{"SnippetName", node.m_Value.SnippetName},
                             {"HorizontalMirror", node.m_Value.HorizontalMirror},
                             {"VerticalMirror", node.m_Value.VerticalMirror},
                             {"Position", static_cast<double>(p - lo)}});
        }
    }
    // Counted before the list is moved into the clip, as the moved-from value no longer has the
    // edits.
    const size_t count = edits.size();
    json clip = json::object();
    clip["SplineEdits"] = std::move(edits);
    platform::SetClipboardText(clip.dump());
    SnippetSay(count > 0 ? "copied " + std::to_string(count) + " edits" : "no edits selected");
}

// ---- Paste ----

bool TrackEditor::InsertControlPointsFromJson(int& index, Song* song, std::optional<std::string> text,
                                              std::optional<int64_t> position, std::optional<int> insertAt) {
    // On success index ends one past the last inserted point and m_SelectedPoint is the first one.
    // Each false return comes before either of them or the track is changed.
    Track* track = CurrentTrack();
    if (!track) return false;
    const json clip = ParseTrackText(text ? *text : platform::GetClipboardText());
    const json* list = SnippetMember(clip, "ControlPoints");
    if (!list || !list->is_array()) return false;
    // Held to the end, because the place to insert, the frame and the insertions must all refer to
    // the same points.
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    Game* game = Game::Get();
    const int64_t time = position ? *position : (game ? game->m_SongSamplePosition.load() : 0);
    const int64_t trackTime = song ? song->AudioToTrackSamples(time) : time;
    // The track runs 100 units per second at 44100 samples per second: 441000 samples are 10
    // seconds, or 1000 units.
    const float f = track->DistanceToParam(static_cast<float>(static_cast<double>(trackTime) / 44100.0 * 100.0));
    auto& points = track->m_ControlPoints;
    auto& params = track->m_ControlPointParams;
    // Parameters left over without points would otherwise count in the search below.
    if (points.empty()) params.clear();
    const size_t before = points.size();
    if (insertAt) {
        index = *insertAt;
    } else {
        // The piece goes before the first parameter greater than f, or at the end if there is
        // none. With parameters 0, 0.2 and 0.5, an f of 0.3 gives index 2 and an f of 0.6 gives 3.
        index = static_cast<int>(params.size());
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] > f) {
                index = static_cast<int>(i);
                break;
            }
    }
    // The parameter list may be longer than the points until the next rebuild.
    index = std::clamp(index, 0, static_cast<int>(points.size()));
    m_SelectedPoint = index;
    Transform frame;
    // One frame, taken before the insertions, serves the whole piece, so its shape is kept.
    track->TransformAtParam(f, frame, nullptr, true);
    for (const json& element : *list) {
        TrackControlPoint cp;
        const math::Vec3 p(SnippetNumber(element, "PositionX"), SnippetNumber(element, "PositionY"),
                           SnippetNumber(element, "PositionZ"));
        const math::Vec3 up(SnippetNumber(element, "UpX"), SnippetNumber(element, "UpY"), SnippetNumber(element, "UpZ"));
        cp.position = math::Rotate(frame.rotation, p) + frame.position;
        cp.up = math::Rotate(frame.rotation, up);
        points.insert(points.begin() + index, cp);
        // Moving on after each insertion keeps the clip's order; a fixed index would reverse it.
        ++index;
    }
    if (before == 1 && points.size() > 1) {
        // The lone start point of a rebuild gives way to the inserted piece.
        points.erase(points.begin());
        if (!params.empty()) params.erase(params.begin());
        // Removing the first point moves the rest down by one. If three points went in after it,
        // index goes from 4 to 3 and the selection from 1 to 0.
        --index;
        --m_SelectedPoint;
    }
    return true;
}

bool TrackEditor::PasteSplineEdits() {
    if (AdvancedMode()) return false;
    Track* track = CurrentTrack();
    if (!track) return false;
    // Clips are told apart by their member name: copied control points have no "SplineEdits" and
    // are refused here.
    const json clip = ParseTrackText(platform::GetClipboardText());
    const json* list = SnippetMember(clip, "SplineEdits");
    if (!list || !list->is_array()) {
        SnippetSay("invalid clipboard data");
        return false;
    }
    SplineEditCommand::SplineEdits copy;
    {
        // Only the copying needs the lock. The changes are made on the copy, which the command
        // then takes as a whole, so one paste is one command.
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        copy = track->m_SplineEdits;
    }
    for (const json& element : *list) {
        Track::SplineEdit edit;
        if (const json* name = SnippetMember(element, "SnippetName"); name && name->is_string())
            edit.SnippetName = name->get<std::string>();
        edit.HorizontalMirror = SnippetFlag(element, "HorizontalMirror");
        edit.VerticalMirror = SnippetFlag(element, "VerticalMirror");
        const json* at = SnippetMember(element, "Position");
        // A missing position reads as 0, which puts the edit at the cursor itself.
        const Position d = timelinejson::ReadPosition(at && at->is_number() ? at->get<double>() : 0.0, "pasted spline edit");
        // A stored position of 4 pasted with the cursor at 32 lands at 36.
        copy.SetValue(Position(d.value + g_EditorCursor.value), edit, 0);
    }
    SnippetSay("pasted " + std::to_string(list->size()) + " edits");
    ExecuteCommand(std::make_unique<SplineEditCommand>(this, copy, "paste spline edits"));
    return true;
}
