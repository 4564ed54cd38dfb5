// The song editor's copy and paste of notes, placed samples, slices and
// parameter nodes through the system clipboard.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "audio/Instrument.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/ButtonEditCommand.h"
#include "editors/PasteParametersCommand.h"
#include "editors/SliceEditCommand.h"
#include "editors/SongEditor.h"
#include "platform/Clipboard.h"
#include "song/EditableTimeline.h"
#include "song/Song.h"
#include "ui/Narrator.h"

using nlohmann::json;

namespace {

void ClipboardSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// Wraps copied data in the envelope that Paste reads, for example {"data":[1.5],"type":"slices"}.
// The type string must match one that Paste tests for, or the text is parsed and then ignored.
std::string ClipboardObject(json data, const char* type) {
    json out = json::object();
    out["data"] = std::move(data);
    out["type"] = type;
    return out.dump();
}

// A whole number as the note readers take it: a boolean is 0 or 1, a float is
// cut toward zero. False for anything else, or one beyond an int.
bool ClipboardWhole(const json& object, const char* key, int& out) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_boolean()) {
        out = it->get<bool>() ? 1 : 0;
        return true;
    }
    if (!it->is_number()) return false;
    // Cut toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    const double v = std::trunc(it->get<double>());
    // Checked while still a double, because converting an out-of-range value to int is undefined.
    // The negated form also rejects NaN, for which every comparison is false.
    if (!(v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX))) return false;
    out = static_cast<int>(v);
    return true;
}

// Follows the rules of ClipboardWhole without the cut and the range check. On false, out keeps
// what it held.
bool ClipboardNumber(const json& object, const char* key, double& out) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_boolean()) {
        out = it->get<bool>() ? 1.0 : 0.0;
        return true;
    }
    if (!it->is_number()) return false;
    out = it->get<double>();
    return true;
}

// For optional fields: a missing or non-numeric value gives the fallback instead of rejecting the
// element. Booleans count as non-numeric here, unlike in the two readers above.
float ClipboardNumberOr(const json& object, const char* key, float fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : fallback;
}

// Notes index the 16 columns and the channel mutes.
constexpr int kClipboardChannels = 16;

}  // namespace

// Copies the notes of all channels in the span; the selected columns do not narrow it. The
// clipboard is replaced even when no note matched.
void SongEditor::CopyNotes() {
    json data = json::array();
    int count = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        if (std::vector<Button>* pattern = CurrentPattern()) {
            for (const Button& b : *pattern) {
                const float p = b.m_Position.value;
                // A span includes its start but not its end: from 4 to 8, a note at 4 is copied
                // and one at 8 is not. Without a span only notes exactly at the cursor match.
                if (lo != hi ? !(lo <= p && p < hi) : p != g_EditorCursor.value) continue;
                json e = json::object();
                e["Channel"] = b.m_Channel;
                // Stored relative to the start of the span, so a note at 9.5 in a span from 8 is
                // saved as 1.5 and lands at 21.5 when pasted at 20.
                e["Position"] = static_cast<double>(p - lo);
                e["Button"] = b.m_ButtonType;
                e["holdDuration"] = static_cast<double>(b.m_HoldDuration.value);
                e["zigZagStartOffset"] = static_cast<double>(b.m_ZigZagStartOffset);
                e["zigZagMagnitude"] = static_cast<double>(b.m_ZigZagMagnitude);
                e["startOfZigZag"] = b.m_StartOfZigZag;
                e["height"] = static_cast<double>(b.m_Height);
                data.push_back(std::move(e));
                ++count;
            }
        }
    }
    ClipboardSay("copied " + std::to_string(count) + " notes\n");
    platform::SetClipboardText(ClipboardObject(std::move(data), "buttons"));
}

void SongEditor::CopyInstruments() {
    json data = json::array();
    if (Song* song = t_CurrentSong) {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        const int cLo = FirstSelectedColumn(), cHi = LastSelectedColumn();
        for (const auto& note : song->m_InstrumentNotes) {
            const float p = note->m_Position.value;
            // Unlike CopyNotes, this respects the selected columns and includes the end of the
            // span. With cursor and anchor equal, it takes samples that start exactly there.
            if (note->m_Channel < cLo || note->m_Channel > cHi || !(lo <= p && p <= hi)) continue;
            json e = json::object();
            // Raised to at least 0 before the conversion, since a negative channel would wrap
            // round to a huge unsigned number.
            e["channel"] = static_cast<unsigned>(std::max(0, note->m_Channel));
            e["position"] = static_cast<double>(p - lo);
            e["instrument"] = note->m_Instrument ? note->m_Instrument->m_Name : std::string();
            data.push_back(std::move(e));
        }
    }
    ClipboardSay("copied instruments\n");
    platform::SetClipboardText(ClipboardObject(std::move(data), "channelnotes"));
}

void SongEditor::CopySlices() {
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    // A slice range includes its start but not its end, so an empty one could never match.
    // Returning here leaves the clipboard as it was.
    if (lo == hi) {
        GetNarratedChannel() << "select a range to copy slices";
        return;
    }
    json data = json::array();
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // The sample is chosen by the cursor end of the span alone, so slices of other samples in
        // the span are not copied.
        const SampleHit hit = FindSampleAt(g_EditorCursor, m_SelectedColumn[0].load());
        if (hit.found && hit.sample->m_Instrument) {
            const float start = hit.sample->m_Position.value;
            for (const Position& slice : hit.sample->m_Instrument->m_Slices) {
                // Slices are stored relative to their sample and copied relative to the span. With
                // the sample at 16 and the span starting at 17, a slice at 2 lies at 18 and is
                // copied as 1.
                const float a = Position(slice.value + start).value;
                if (lo <= a && a < hi) data.push_back(static_cast<double>(Position(a - lo).value));
            }
        }
    }
    ClipboardSay("copied slices\n");
    platform::SetClipboardText(ClipboardObject(std::move(data), "slices"));
}

void SongEditor::CopyTrackTypes() {
    platform::SetClipboardText(ClipboardObject(json::array(), "tracktypes"));
    GetNarratedChannel() << "copied track types";
}

// Parses the clipboard and dispatches on its shape: a bare number becomes a parameter value in
// mode 1, and an object goes by its "type" to one of the paste helpers. Whatever the helper did,
// the song and the models are refreshed afterwards.
void SongEditor::Paste() {
    const std::string text = platform::GetClipboardText();
    // Nesting as deep as a file may hold: deeper would exhaust the stack.
    const json value = FileSystem::JsonNestingTooDeep(text) ? json(json::value_t::discarded) : json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        GetNarratedChannel() << "paste failed - unrecognized clipboard data\n";
        return;
    }
    if (value.is_number() && m_EditorMode.load() == 1) {
        // The song lock first, as the overlay takes them: the insert may regenerate the song.
        std::lock_guard<std::recursive_mutex> songLock(g_SongCommandsMutex);
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        // The column may lie beyond the parameter timelines. The number is then not inserted and
        // control falls through to the refresh below.
        if (CurrentColumn() < static_cast<int>(m_ParameterTimelines.size())) {
            const float v = value.get<float>();
            // Both timeline types get the value before the insert, so it does not matter which of
            // them the column holds.
            EditableFloatTimeline::s_EyedroppedValue = v;
            EditableUnwrappedFloatTimeline::s_EyedroppedValue = v;
            InsertValueOfKind(4);
            return;
        }
    }
    std::string kind;
    // Gives data a null value to point at when the clipboard has no "data", so it can be
    // dereferenced without a check. Otherwise it points into value, which lives until the end of
    // the function.
    static const json kNone;
    const json* data = &kNone;
    if (value.is_object()) {
        if (auto it = value.find("type"); it != value.end() && it->is_string()) kind = it->get<std::string>();
        if (auto it = value.find("data"); it != value.end()) data = &*it;
    }
    // "channelnotes" go to the current column, while "allchannelsnotes" keep their own channels.
    // Slices are passed on without an array check because PasteSlices also takes a single number.
    if (kind == "buttons" && data->is_array()) PasteButtons(*data);
    else if ((kind == "channelnotes" || kind == "allchannelsnotes") && data->is_array())
        PasteSamples(*data, kind == "allchannelsnotes");
    else if (kind == "slices") PasteSlices(*data);
    else if (kind == "parameters" && data->is_array()) {
        // Building the command reads the elements, and a badly typed one can throw. Catching it
        // here turns that into a message.
        try {
            ExecuteCommand(std::make_unique<PasteParametersCommand>(this, *data));
        } catch (const json::exception& e) {
            GetNarratedChannel() << std::string("paste failed - ") + e.what() + "\n";
        }
    }
    GetDebugChannel() << "NOTES DISAPPEARING: pasted\n";
    // PasteSamples and PasteSlices change only the stored data, so the commands are regenerated
    // here for them.
    if (t_CurrentSong) t_CurrentSong->GenerateCommands(true, true);
    RebuildNoteModels();
    RefreshTrackIfNeeded();
}

void SongEditor::PasteButtons(const json& data) {
    // Every element is read before anything changes, so a bad one cannot leave half a paste.
    std::vector<Button> notes;
    const float cursor = g_EditorCursor.value;
    // Ends up as the later of the cursor and the farthest note. With the cursor at 8 and offsets 0
    // and 3, the command records from 8 to 11.
    Position last = g_EditorCursor;
    for (const json& e : data) {
        if (!e.is_object()) continue;
        Button b;
        double position = 0.0;
        // Channel, button and position are required, and an element with a bad one is skipped
        // while the rest still paste.
        if (!ClipboardWhole(e, "Channel", b.m_Channel) || !ClipboardWhole(e, "Button", b.m_ButtonType) ||
            !ClipboardNumber(e, "Position", position) || b.m_Channel < 0 || b.m_Channel >= kClipboardChannels || b.m_ButtonType < 0)
            continue;
        b.m_Position = Position(static_cast<float>(position + cursor));
        b.m_Height = ClipboardNumberOr(e, "height", 0.0f);
        b.m_HoldDuration = Position(ClipboardNumberOr(e, "holdDuration", 0.0f));
        auto zigZag = e.find("startOfZigZag");
        // Only a real boolean true counts; the number 1 reads as false.
        b.m_StartOfZigZag = zigZag != e.end() && zigZag->is_boolean() && zigZag->get<bool>();
        b.m_ZigZagMagnitude = ClipboardNumberOr(e, "zigZagMagnitude", 1.0f);
        b.m_ZigZagStartOffset = ClipboardNumberOr(e, "zigZagStartOffset", 0.0f);
        if (b.m_Position.value > last.value) last = b.m_Position;
        notes.push_back(b);
    }
    auto command = std::make_unique<ButtonEditCommand>(this, "paste notes");
    // Has to run before the notes are added, or the state that undo restores would already contain
    // them.
    command->RecordBefore(g_EditorCursor, last);
    float m = 0.0f;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // Passing true makes the note list if this difficulty has none yet.
        std::vector<Button>& pattern = *CurrentPattern(true);
        for (const Button& b : notes) {
            pattern.push_back(b);
            m = std::max(m, b.m_Position.value);
        }
    }
    g_EditorAnchor = Position(m);
    // Set once the anchor has moved, so the command carries the span from the cursor to the
    // farthest pasted note.
    command->m_Cursor = g_EditorCursor;
    command->m_Anchor = g_EditorAnchor;
    if (Game* game = Game::Get()) command->m_SongPosition = game->GetSongTimeSamples();
    command->RecordAfter();
    ExecuteCommand(std::move(command));
    ClipboardSay("pasted " + std::to_string(notes.size()) + " notes\n");
}

void SongEditor::PasteSamples(const json& data, bool keepChannels) {
    Song* song = t_CurrentSong;
    if (!song) return;
    std::vector<std::unique_ptr<InstrumentNote>> placed;
    const int channel = m_SelectedColumn[0].load();
    for (const json& e : data) {
        if (!e.is_object()) continue;
        auto name = e.find("instrument");
        int copiedChannel = 0;
        if (name == e.end() || !name->is_string() || !ClipboardWhole(e, "channel", copiedChannel) || copiedChannel < 0 ||
            copiedChannel >= kClipboardChannels)
            continue;
        InstrumentNote note;
        try {
            // Parsing can throw on fields not checked above. The exception costs only this
            // element, and since nothing is in the song yet, the others are unaffected.
            note = Song::ParseInstrumentNote(e, song);
        } catch (const json::exception&) {
            continue;
        }
        // Samples copied from several channels all land in the selected column unless their
        // channels are kept.
        if (!keepChannels) note.m_Channel = channel;
        note.m_Position = Position(g_EditorCursor.value + note.m_Position.value);
        placed.push_back(std::make_unique<InstrumentNote>(note));
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        for (auto& note : placed) song->m_InstrumentNotes.push_back(std::move(note));
        // The new samples were appended at the end, so the list is sorted again before the lock is
        // released.
        SortPlacedSamples(*song);
    }
    // Not undoable, but the song has changed and must not be lost on quitting.
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
    ClipboardSay("pasted samples\n");
}

void SongEditor::PasteSlices(const json& data) {
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const SampleHit hit = FindSampleAt(g_EditorCursor, m_SelectedColumn[0].load());
        if (hit.found && hit.sample->m_Instrument) {
            Instrument& instrument = *hit.sample->m_Instrument;
            // Built before the first slice is added, because its constructor takes the snapshot
            // that undo restores.
            auto command = std::make_unique<SliceEditCommand>(this, instrument, "paste slices");
            const float start = hit.sample->m_Position.value;
            const float end = hit.sample->GetSoundingPosition().value;
            auto add = [&](const json& v) {
                if (!v.is_number()) return;
                // From an offset to the cursor into a position in the song, then into one relative
                // to the sample. With the sample at 16 and the cursor at 18, a value of 1 lies at
                // 19 and is stored as 3.
                const float a = Position(Position(v.get<float>()).value + g_EditorCursor.value).value;
                if (!(start <= a && a <= end)) return;
                const Position r(a - start);
                // Slices added earlier in this paste are in the list too, so repeats within the
                // clipboard are dropped as well.
                for (const Position& s : instrument.m_Slices)
                    if (s.value == r.value) return;
                instrument.m_Slices.push_back(r);
            };
            if (data.is_array() || data.is_object()) {
                for (const json& v : data) add(v);
            } else if (!data.is_null()) {
                add(data);
            }
            std::stable_sort(instrument.m_Slices.begin(), instrument.m_Slices.end());
            // Taken after sorting, so a redo restores the list in order. The edit is already in
            // place, and running Do on it would write the same values again.
            command->RecordAfter();
            ExecuteCommand(std::move(command));
        }
    }
    ClipboardSay("pasted slices\n");
}
