/*
 * Backs an editor for timelines of values: it keeps the cursor-to-anchor selection, an undo
 * history and the operations that change, narrate and copy the nodes under that selection. An
 * operation builds its command, changes the timelines while holding m_TimelinesMutex, lets go and
 * passes the command to ExecuteCommand, which runs and records it. Typed values take a detour
 * through a prompt, whose callback finishes the edit. Cursor, anchor, grid and zoom are plain
 * globals; PublishEditorGlobals copies them under a lock so that EditorGlobalsSnapshot can give
 * another thread one consistent set.
 */
#include "editors/Editor.h"
#include "editors/PanelDrawBackend.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/EditorCommand.h"
#include "editors/ParameterEditCommand.h"
#include "graphics/Bitmap.h"
#include "graphics/RenderText.h"
#include "platform/Clipboard.h"
#include "song/EditableTimelineBase.h"
#include "song/Song.h"
#include "song/TimelineNode.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/Narrator.h"

std::atomic<bool> g_UseGameCamera{false};
Position g_EditorCursor;
Position g_EditorAnchor;
Position g_EditorGrid(0.5f);
// Slot 0 is the zoom of the flat view and slot 1 that of the 3D view; TimeScale picks between
// them.
float g_EditorZoom[2] = {40.0f, 150.0f};
float g_EditorCameraAngles[2] = {1.57f, -0.61f};
float g_EditorCameraAnglesAtPress[2] = {0.0f, 0.0f};
int32_t g_LastAutoScrollMs = 0;
Position g_PlayStartCursor(0.0f);
bool g_PlayStartCursorValid = true;
bool g_EditorMouseHeld[3] = {false, false, false};
float g_EditorMousePressX[3] = {0.0f, 0.0f, 0.0f};
float g_EditorMousePressY[3] = {0.0f, 0.0f, 0.0f};
float g_EditorMouseX = 0.0f;
float g_EditorMouseY = 0.0f;

namespace {

std::mutex g_EditorGlobalsMutex;
// Starts with the same values as the globals above, so a snapshot taken before the first publish
// already matches them. Keep the two sets of defaults in step.
EditorGlobals g_PublishedEditorGlobals{Position(), Position(), Position(0.5f), {40.0f, 150.0f}, {1.57f, -0.61f}};

void EditorSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

}  // namespace

// Call this on the thread that changes the globals, since it reads them without a lock. The copy
// is put together first, so the mutex is held just for one assignment.
void PublishEditorGlobals() {
    EditorGlobals g;
    g.cursor = g_EditorCursor;
    g.anchor = g_EditorAnchor;
    g.grid = g_EditorGrid;
    for (int i = 0; i < 2; ++i) {
        g.zoom[i] = g_EditorZoom[i];
        g.cameraAngles[i] = g_EditorCameraAngles[i];
    }
    std::lock_guard<std::mutex> lock(g_EditorGlobalsMutex);
    g_PublishedEditorGlobals = g;
}

EditorGlobals EditorGlobalsSnapshot() {
    std::lock_guard<std::mutex> lock(g_EditorGlobalsMutex);
    return g_PublishedEditorGlobals;
}

Position SnapToGrid(const Position& p) {
    const double d = g_EditorGrid.denominator > 0 ? g_EditorGrid.denominator : 1;
    return Position(static_cast<float>(std::round(d * p.value) / d));
}

// Unless keepAnchor is set, the anchor follows the cursor and a selected range collapses to a
// point. With onlyWithoutSelection, a range that is already selected is left untouched.
void SnapCursorToGrid(bool keepAnchor, bool onlyWithoutSelection) {
    if (onlyWithoutSelection && g_EditorCursor != g_EditorAnchor) return;
    g_EditorCursor = SnapToGrid(g_EditorCursor);
    if (!keepAnchor) g_EditorAnchor = g_EditorCursor;
}

void RequestAudioScrub() {
    Game* game = Game::Get();
    if (game && game->m_AudioScrubbingEnabled) game->m_ScrubRequested = true;
}

// ---- Life ----

Editor::Editor() {
    Game* game = Game::Get();
    // Slots are one ahead of the file numbers: slot 1 loads InterpolationIcon0.png and slot 5
    // loads InterpolationIcon4.png. The loop leaves slot 0 alone.
    for (int k = 1; k <= 5; ++k)
        m_InterpolationIcons[k] =
            std::make_unique<Bitmap>(("Images\\InterpolationIcon" + std::to_string(k - 1) + ".png").c_str());
    m_ValuePrompt = std::make_unique<GetTextFromUser>();
    FontInfo* vt = game ? &game->m_FontVT323 : nullptr;
    m_CursorStatusText = std::make_unique<RenderText>(vt, 0.02f, 3);
    m_ParameterStatusText = std::make_unique<RenderText>(vt, 0.02f, 3);
    m_UnsavedText = std::make_unique<RenderText>(vt, 0.02f, 3);
    m_UnsavedText->SetString("Unsaved Changes");
    BuildParameterMenu();
}

Editor::~Editor() {
    // The bar keeps the drop-down: it must not keep rows that die here.
    if (m_ParameterMenu) {
        RelaxedStore(m_ParameterMenu->m_EntryAvailable, false);
        m_ParameterMenu->Clear();
    }
    m_ParameterCommands.clear();
    ClearUndoHistory();
}

void Editor::Activate() {
    Game* game = Game::Get();
    if (game && game->m_FlatTrackEnabled) GetScreenChannel() << "Warning: Simplified track mode is enabled.\n";
    // The bar is drawn on the render thread, which reads the flag relaxed.
    if (m_ParameterMenu) RelaxedStore(m_ParameterMenu->m_EntryAvailable, true);
}

void Editor::Deactivate() {
    if (m_ParameterMenu) RelaxedStore(m_ParameterMenu->m_EntryAvailable, false);
}

// ---- History ----

void Editor::ExecuteCommand(std::unique_ptr<EditorCommand> command) {
    if (!command) return;
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
    command->Do();
    // A new command ends the redo branch. With five entries and the cursor at 3, entries 3 and 4
    // are erased, the new one becomes entry 3 and the cursor moves to 4. The clamp keeps the start
    // iterator inside the vector.
    m_UndoHistory.erase(m_UndoHistory.begin() + std::clamp<std::ptrdiff_t>(m_UndoCursor, 0, static_cast<std::ptrdiff_t>(m_UndoHistory.size())),
                        m_UndoHistory.end());
    m_UndoHistory.push_back(std::move(command));
    // Dropping the oldest entry shifts the rest down by one, so the cursor is taken from the size
    // afterwards rather than incremented.
    if (m_UndoHistory.size() > kMaxHistory) m_UndoHistory.erase(m_UndoHistory.begin());
    m_UndoCursor = static_cast<int>(m_UndoHistory.size());
}

// m_UndoCursor is the number of commands currently applied, and so also the index of the next one
// to redo. Undo therefore steps back before indexing: from 3 it goes to 2 and reverts entry 2.
void Editor::Undo() {
    if (m_UndoCursor <= 0) {
        GetNarratedChannel() << "nothing to undo";
        return;
    }
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
    --m_UndoCursor;
    EditorCommand& command = *m_UndoHistory[static_cast<size_t>(m_UndoCursor)];
    command.Undo();
    GetNarratedChannel() << "undo " + command.m_Name;
}

void Editor::Redo() {
    // With three entries, cursor 3 gives 4 > 3 and there is nothing left, while cursor 2 gives 3 >
    // 3, which is false, so entry 2 runs again. The cursor advances after the command has run.
    if (static_cast<size_t>(m_UndoCursor) + 1 > m_UndoHistory.size()) {
        GetNarratedChannel() << "nothing to redo";
        return;
    }
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
    EditorCommand& command = *m_UndoHistory[static_cast<size_t>(m_UndoCursor)];
    GetNarratedChannel() << "redo " + command.m_Name;
    command.Do();
    ++m_UndoCursor;
}

void Editor::ClearUndoHistory() {
    m_UndoHistory.clear();
    m_UndoCursor = 0;
}

// ---- Columns and narration ----

int Editor::FirstSelectedColumn() const {
    const int mode = m_EditorMode.load();
    return std::min(m_SelectedColumn[mode].load(), m_AnchorColumn[mode].load());
}

int Editor::LastSelectedColumn() const {
    const int mode = m_EditorMode.load();
    return std::max(m_SelectedColumn[mode].load(), m_AnchorColumn[mode].load());
}

// Takes no lock itself: the operations below call it while holding m_TimelinesMutex and must keep
// holding it for as long as they use the returned pointers. Columns outside the list are cut off,
// so a selection from -1 to 5 over two timelines yields columns 0 and 1.
std::vector<EditableTimelineBase*> Editor::SelectedTimelines() const {
    std::vector<EditableTimelineBase*> out;
    const int first = std::max(0, std::min(m_SelectedColumn[1].load(), m_AnchorColumn[1].load()));
    const int last = std::max(m_SelectedColumn[1].load(), m_AnchorColumn[1].load());
    for (int c = first; c <= last && c < static_cast<int>(m_ParameterTimelines.size()); ++c)
        out.push_back(m_ParameterTimelines[static_cast<size_t>(c)]);
    return out;
}

std::string Editor::ValueNarration() {
    // ParameterNarration and EyedropValue call this with the mutex already held, so it has to stay
    // a recursive one.
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    const int column = m_SelectedColumn[m_EditorMode.load()].load();
    if (column < 0 || column >= static_cast<int>(list->size())) return "";
    EditableTimelineBase* timeline = (*list)[static_cast<size_t>(column)];
    std::string text = "value " + timeline->ValueTextAt(g_EditorCursor) + " ";
    TimelineNodeBase* node = timeline->FindNodeAt(g_EditorCursor.value);
    // FindNodeAt can return a node that sits at another position, so the exact comparison decides
    // whether the cursor is on it.
    if (node && node->GetPosition().value == g_EditorCursor.value) text += " on node. ";
    return text;
}

std::string Editor::ParameterNarration() {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    const int column = m_SelectedColumn[m_EditorMode.load()].load();
    std::string text = "parameter " + std::to_string(column) + " ";
    if (column >= 0 && column < static_cast<int>(list->size()))
        text += (*list)[static_cast<size_t>(column)]->m_DisplayName + " " + ValueNarration();
    return text + " ";
}

void Editor::AnnounceColumns() {
    const int mode = m_EditorMode.load();
    const int selected = m_SelectedColumn[mode].load(), anchor = m_AnchorColumn[mode].load();
    std::string text;
    // A single column is read out with its name and value. A span gives just its two ends, anchor
    // first, so a selection made towards lower columns is spoken as "5 to 2".
    if (anchor == selected)
        text = ParameterNarration();
    else
        text = "parameters " + std::to_string(anchor) + " to " + std::to_string(selected) + " ";
    EditorSay(text + "\n");
}

void Editor::SelectAll() {
    Game* game = Game::Get();
    const int64_t end = game ? game->m_MusicEndSample.Load() : 0;
    // Without a song there is no tempo to convert with, so seconds at 44100 samples per second
    // stand in for beats: 441000 samples give position 10. Without a game the end is 0 and the
    // selection is empty.
    const double beats = t_CurrentSong ? t_CurrentSong->SamplesToPosition(end) : static_cast<double>(end) / 44100.0;
    g_EditorAnchor = Position(static_cast<float>(beats));
    g_EditorCursor = Position(0.0f);
}

void Editor::RebuildParameterLabels() {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    Game* game = Game::Get();
    FontInfo* font = game ? &game->m_FontRajdhaniRegular : nullptr;
    m_ParameterLabels.resize(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        // resize keeps the labels that exist and adds null slots for new timelines, so a text
        // object is created just for those. Rotation and name are set again for all of them,
        // because a timeline may now sit at a different index.
        if (!m_ParameterLabels[i]) m_ParameterLabels[i] = std::make_unique<RenderText>(font, 0.012f, 0);
        m_ParameterLabels[i]->SetRotation(-90.0f);
        m_ParameterLabels[i]->SetString((*list)[i]->m_DisplayName);
    }
}

// The line lies 85% of the way down the window: at a height of 1000 it is at 850. Without a game
// it is 0.
float Editor::NowLineY() const {
    Game* game = Game::Get();
    return static_cast<float>(game ? game->m_windowHeight.load() : 0) * 0.85f;
}

float Editor::TimeScale() const {
    return TimeScaleAt(g_EditorZoom[Is3D() ? 1 : 0]);
}

// ---- Parameter editor operations ----

void Editor::CloseMenus() {
    if (Game* game = Game::Get())
        if (game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
}

void Editor::ToggleParameterEditor() {
    const int now = m_EditorMode.load() == 0 ? 1 : 0;
    m_EditorMode = now;
    EditorSay(now == 1 ? "parameter editor" : "exited parameter editor");
}

void Editor::EditControlPoint() {
    if (m_EditorMode.load() != 1) return;
    std::string name;
    const int column = m_SelectedColumn[1].load();
    {
        // The lock covers just the reading of the name. OpenValuePrompt locks again and repeats
        // the range check, because the list may change in between.
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        if (column < 0 || column >= static_cast<int>(list->size())) return;
        name = (*list)[static_cast<size_t>(column)]->m_DisplayName;
    }
    OpenValuePrompt(column, "EDIT " + name + " (ERASE TO DELETE)", "INSERT NEW " + name + " VALUE");
}

void Editor::OpenValuePrompt(int column, const std::string& editTitle, const std::string& insertTitle) {
    std::string title, text;
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        if (column < 0 || column >= static_cast<int>(list->size())) return;
        EditableTimelineBase* timeline = (*list)[static_cast<size_t>(column)];
        int index = -1;
        TimelineNodeBase* node = timeline->FindNodeAt(g_EditorCursor.value, &index);
        // Column, node index and edit state are kept in members for OnValueEntered, which gets
        // nothing but the typed text and the accepted flag.
        m_PromptColumn = column;
        m_PromptNode = index;
        // An exact hit means editing that node; otherwise a new value will be inserted. The prompt
        // is filled from the node found in either case, or from the default node when none was
        // found.
        m_PromptEditsNode = node && node->GetPosition().value == g_EditorCursor.value;
        title = m_PromptEditsNode ? editTitle : insertTitle;
        if (node) text = node->ValueToString();
        else if (TimelineNodeBase* fallback = timeline->GetDefaultNode()) text = fallback->ValueToString();
    }
    if (m_ValuePrompt)
        m_ValuePrompt->Open(title, [this](std::string typed, bool accepted) { OnValueEntered(typed, accepted); }, text);
}

void Editor::OnValueEntered(const std::string& text, bool accepted) {
    if (!accepted) return;
    // Built before the timelines change, here and in the operations below. The command gets no
    // other call until the edit is done, so its constructor is the one chance to see the old
    // values.
    auto command = std::make_unique<ParameterEditCommand>(this, "edit parameter");
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        if (m_PromptColumn < 0 || m_PromptColumn >= static_cast<int>(list->size())) return;
        EditableTimelineBase* timeline = (*list)[static_cast<size_t>(m_PromptColumn)];
        // Empty text deletes a node, provided the prompt was opened on one. The index is checked
        // against the present count since nodes may have gone while the prompt was open. In other
        // cases empty text goes to the parser.
        if (text.empty() && m_PromptEditsNode && m_PromptNode >= 0 &&
            static_cast<size_t>(m_PromptNode) < timeline->NodeCount()) {
            timeline->EraseAt(static_cast<size_t>(m_PromptNode));
        } else {
            // The parser throws on text that is no number or overflows; thrown from
            // here it would end the game with the edits unsaved.
            try {
                timeline->SetValueFromText(g_EditorCursor.value, text, 0);
            } catch (const std::exception& e) {
                Logger::Get() << "parameter value \"" << text << "\" not taken: " << e.what() << "\n";
                GetNarratedChannel() << "invalid value";
                // Leaving here discards the command, so a rejected value adds no history entry and
                // does not mark the song as changed.
                return;
            }
        }
    }
    ExecuteCommand(std::move(command));
}

void Editor::AdjustSelectedValues(int kind, const std::string& name, float amount) {
    auto command = std::make_unique<ParameterEditCommand>(this, name);
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        const float c = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float d = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        for (EditableTimelineBase* timeline : SelectedTimelines()) {
            // Without a range each selected timeline is adjusted at the cursor itself, whether or
            // not a node sits there. With one, the nodes from c to d are adjusted, both ends
            // included.
            if (c == d) {
                timeline->AdjustValue(kind, c, amount);
                continue;
            }
            // Positions first: an adjustment never moves nodes, but reading them
            // while writing would depend on that.
            std::vector<float> positions;
            for (size_t i = 0; i < timeline->NodeCount(); ++i) {
                const float p = timeline->GetNode(i)->GetPosition().value;
                if (p >= c && p <= d) positions.push_back(p);
            }
            for (float p : positions) timeline->AdjustValue(kind, p, amount);
        }
    }
    ExecuteCommand(std::move(command));
}

// Over a range this leaves two nodes per timeline. For a selection from 2 to 4 a value goes in at
// 2, the nodes after 2 up to and including 4 are erased, and a closing node goes in at 4, which is
// of kind 1 whatever kind was asked for.
void Editor::InsertValueOfKind(int kind) {
    auto command = std::make_unique<ParameterEditCommand>(this, "insert value");
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        const float c = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float d = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        for (EditableTimelineBase* timeline : SelectedTimelines()) {
            timeline->InsertValueOfKind(kind, c);
            if (c == d) continue;
            // Runs from the back so that an erase does not shift the nodes still to be visited.
            for (size_t i = timeline->NodeCount(); i-- > 0;) {
                const float p = timeline->GetNode(i)->GetPosition().value;
                if (p > c && p <= d) timeline->EraseAt(i);
            }
            timeline->InsertValueOfKind(1, d);
        }
    }
    ExecuteCommand(std::move(command));
}

void Editor::InterpolateSelection() {
    auto command = std::make_unique<ParameterEditCommand>(this, "interpolate parameter values");
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        for (EditableTimelineBase* timeline : SelectedTimelines()) {
            // Fresh copies for each timeline: whatever a call does to its arguments, the cursor,
            // the anchor and the next timeline's range stay as they were.
            Position from = g_EditorCursor, to = g_EditorAnchor;
            timeline->InterpolateRange(from, to, g_EditorGrid);
        }
    }
    ExecuteCommand(std::move(command));
}

void Editor::SetInterpolationType(InterpolationSet mode, int kind) {
    auto command = std::make_unique<ParameterEditCommand>(this, "set interpolation type");
    bool affected = false;
    int newKind = SanitizeInterpolationType(kind);
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        const float c = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float d = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        for (EditableTimelineBase* timeline : SelectedTimelines()) {
            // Without a range the node FindNodeAt returns for the cursor is the one changed, even
            // if it lies elsewhere. When there is none, nothing matches.
            TimelineNodeBase* governing = c == d ? timeline->FindNodeAt(c) : nullptr;
            for (size_t i = timeline->NodeCount(); i-- > 0;) {
                TimelineNodeBase* node = timeline->GetNode(i);
                const float p = node->GetPosition().value;
                const bool hit = c == d ? node == governing : p >= c && p <= d;
                if (!hit) continue;
                // Next and previous are worked out once, from the first node hit, which is the
                // last one in the range because the loop runs backwards. The other nodes then
                // receive the same type instead of each stepping on from its own.
                if (mode != InterpolationSet::Set && !affected) {
                    // Stepping back adds the count less one, so the remainder never sees a
                    // negative number: type 2 becomes 1, and type 0 wraps to the last type.
                    const int step = mode == InterpolationSet::Next ? 1 : kInterpolationTypeCount - 1;
                    newKind = (SanitizeInterpolationType(node->m_InterpolationType) + step) % kInterpolationTypeCount;
                }
                node->m_InterpolationType = newKind;
                affected = true;
            }
        }
    }
    ExecuteCommand(std::move(command));
    if (affected)
        EditorSay(std::string("interpolation type set to ") + g_InterpolationTypeNames[newKind] + "\n");
}

void Editor::EyedropValue() {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
    const int column = m_SelectedColumn[1].load();
    if (column < 0 || column >= static_cast<int>(list->size())) return;
    (*list)[static_cast<size_t>(column)]->EyedropValueAt(g_EditorCursor);
    EditorSay(ValueNarration() + "\n");
}

void Editor::PromptForAmount(int kind) {
    if (!m_ValuePrompt) return;
    // Kind 3 multiplies; other kinds are worded as an addition. Both values are captured by copy
    // because the callback may run after this method has returned.
    const bool multiply = kind == 3;
    m_ValuePrompt->Open(
        multiply ? "Enter value to multiply by" : "Enter value to add",
        [this, multiply, kind](std::string text, bool accepted) {
            if (!accepted) return;
            AdjustSelectedValues(kind, multiply ? "multiply parameter value" : "Add parameter value",
                                 ParseAmount(text));
        },
        "");
}

// stof reads a leading number and ignores what follows, so "2.5x" gives 2.5. Text such as "abc"
// and an overflow such as "1e99" both throw and give 0.
float Editor::ParseAmount(const std::string& text) {
    float x = 0.0f;
    try {
        x = std::stof(text);
    } catch (const std::exception&) {
        x = 0.0f;
    }
    // "inf" and "nan" parse, but would spread through every value they touch.
    return std::isfinite(x) ? x : 0.0f;
}

void Editor::CopyParameters() {
    // Made an array explicitly, so that copying an empty range writes [] rather than null.
    nlohmann::json data = nlohmann::json::array();
    int count = 0;
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        const int first = FirstSelectedColumn(), last = LastSelectedColumn();
        for (int t = std::max(0, first); t <= last && t < static_cast<int>(list->size()); ++t) {
            EditableTimelineBase* timeline = (*list)[static_cast<size_t>(t)];
            for (size_t i = timeline->NodeCount(); i-- > 0;) {
                TimelineNodeBase* node = timeline->GetNode(i);
                const float p = node->GetPosition().value;
                if (p < lo || p > hi) continue;
                // Positions are stored relative to the start of the selection, so nodes at 4 and 6
                // in a range from 4 to 8 become 0 and 2. The timeline index stays absolute.
                // nlohmann turns the braces into an object because each inner pair starts with a
                // string.
                data.push_back({{"ParameterIndex", t},
                                {"Position", p - lo},
                                {"InterpolationType", node->m_InterpolationType},
                                {"Value", node->ValueToJson()}});
                ++count;
            }
        }
    }
    const nlohmann::json clipboard = {{"type", "parameters"}, {"data", data}};
    platform::SetClipboardText(clipboard.dump());
    EditorSay("copied " + std::to_string(count) + " nodes.\n");
}
