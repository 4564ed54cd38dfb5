#pragma once
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <SFML/Window/Event.hpp>

#include "editors/Modifiers.h"
#include "platform/MathKit.h"
#include "song/Position.h"

class Bitmap;
class EditableTimelineBase;
class EditorCommand;
class GetTextFromUser;
class Menu;
class MenuCommand;
class PanelDrawBackend;
class RenderText;
class Song;

// One flag per entry of an editor's timeline list: the timelines a command touched.
using TimelineEditBits = std::vector<bool>;

// The base of the song, track and world editors: the shared cursor, the column
// selection of its two modes (mode 1 edits the parameter timelines), the undo
// history and the "Track Parameters" drop-down.
class Editor {
public:
    Editor();
    // Virtual so that tests and owners may delete an editor through the base.
    virtual ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    virtual bool Is3D() const { return false; }
    // Lists the "Track Parameters" drop-down (with the simplified-track warning).
    virtual void Activate();
    // Unlists the drop-down.
    virtual void Deactivate();
    virtual void OnPlayersReset() {}
    virtual void OnSongStart() {}
    // After a song starts and when playback resumes from pause.
    virtual void OnPlaybackStart() {}
    // While the song is paused or scrub-playing: this iteration's window events,
    // with the modifiers held and the editor's song time. Under the song-commands lock.
    virtual void HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                              int64_t songTime);
    // Once an iteration while paused or scrub-playing, after HandleEvents.
    virtual void Update(int64_t songTime);
    // Alt+Up / Alt+Down: false unless the parameter editor is open.
    virtual bool JumpToNode(bool forward, const Modifiers& modifiers);
    // Says where the cursor stands (after it moved).
    virtual void AnnounceCursor() {}
    // Says which parameter columns are selected.
    virtual void AnnounceColumns();
    virtual bool WheelScrollsTime() const { return true; }
    virtual bool CursorFollowsPlayback() const { return true; }
    // After a command changed timelines (the lock is no longer held).
    virtual void OnTimelinesEdited(const TimelineEditBits& bits) { (void)bits; }

    // Render thread: the editor camera in place of the race camera (false, and
    // nothing written, while the game camera is chosen). 3-D editors orbit the
    // track point at `param`; 2-D editors look at `point` along the track frame.
    virtual bool GetCamera(const math::Vec3& point, float param, math::Vec3& up, math::Vec3& target,
                           math::Vec3& direction, math::Vec3& eye);

    // ---- Parameter panel (render thread; null backend: the game's Draw2D) ----
    // Background, selected-column band, grid, beat and measure lines.
    void DrawParameterPanel(int64_t now, PanelDrawBackend* backend = nullptr);
    // Selection band and cursor bars.
    void DrawSelectionRange(int64_t now, PanelDrawBackend* backend = nullptr);
    // Nodes, icons, value texts and labels of every timeline.
    void DrawParameterTimelines(int64_t now, PanelDrawBackend* backend = nullptr);
    void DrawCursorStatus(PanelDrawBackend* backend = nullptr);
    void DrawParameterStatus(PanelDrawBackend* backend = nullptr);
    // "Parameter: " and the selected timeline's name, value and kind at the cursor.
    std::string ParameterStatusText();
    // Lines across the 3-D track at every grid step of the selection.
    void DrawSelectionOnTrack();
    struct TrackLine {
        math::Vec3 from, to;
        float alpha = 1.0f;
    };
    std::vector<TrackLine> SelectionLinesOnTrack() const;

    // ---- History ----
    // Takes the command, runs it, drops the redo tail and the oldest beyond 100.
    void ExecuteCommand(std::unique_ptr<EditorCommand> command);
    void Undo();
    void Redo();
    // Drops every command; the unsaved-changes flag stays as it is.
    void ClearUndoHistory();
    size_t HistorySize() const { return m_UndoHistory.size(); }
    int UndoCursor() const { return m_UndoCursor; }
    static constexpr size_t kMaxHistory = 100;

    // ---- Parameter editor ----
    void ToggleParameterEditor();
    // Row 2: the typed entry for the selected column.
    void EditControlPoint();
    void OpenValuePrompt(int column, const std::string& editTitle, const std::string& insertTitle);
    void OnValueEntered(const std::string& text, bool accepted);
    void AdjustSelectedValues(int kind, const std::string& name, float amount);
    void InsertValueOfKind(int kind);
    void InterpolateSelection();
    enum class InterpolationSet { Set, Next, Previous };
    void SetInterpolationType(InterpolationSet mode, int kind);
    void EyedropValue();
    // Multiply (kind 3) or add (kind 4) with a typed amount.
    void PromptForAmount(int kind);
    // The typed amount of Multiply and Add: 0 for text that is no finite number.
    static float ParseAmount(const std::string& text);
    // Copies the selected columns' nodes in the span to the system clipboard.
    void CopyParameters();

    // "parameter <i> <name> <value narration>" for the selected column.
    std::string ParameterNarration();
    // "value <text> " (+ " on node. "); empty without a timeline at the column.
    std::string ValueNarration();
    void SelectAll();
    void RebuildParameterLabels();
    float NowLineY() const;
    // The panel's seconds-to-height factor for the editor's zoom.
    float TimeScale() const;
    static float TimeScaleAt(float zoom);

    // ---- Panel time axis (render thread; the published globals) ----
    // The axis at `now` with the window height, the published zoom and the
    // current song read once: for drawing loops over many points, which would
    // otherwise take the globals' lock for each. Gives what the members below give.
    struct TimeAxis {
        float height = 0.0f;
        float scale = 1.0f;
        int64_t now = 0;
        const Song* song = nullptr;
        float SampleToScreenY(int64_t sample) const;
        float PositionToScreenY(float beats) const;
    };
    TimeAxis AxisAt(int64_t now) const;
    float SampleToScreenY(int64_t sample, int64_t now) const;
    float PositionToScreenY(float beats, int64_t now) const;
    int64_t ScreenYToSample(float y, int64_t now) const;
    bool IsPositionOnScreen(float beats, int64_t now) const;
    bool IsSpanOnScreen(float y1, float y2, float margin) const;
    void SetCursorFromScreenY(float y, bool keepAnchor, int64_t songTime);
    void FindNodeForJump(bool forward);
    float PlaybackBeatPlusEighth() const;
    float PlaybackBeatMinusEighth() const;

    // The selected columns of the current mode, lowest first.
    int FirstSelectedColumn() const;
    int LastSelectedColumn() const;
    // The selected timelines (columns beyond the list skipped); under the list lock.
    std::vector<EditableTimelineBase*> SelectedTimelines() const;

    // ---- Fields ----
    std::vector<std::unique_ptr<EditorCommand>> m_UndoHistory;
    int m_UndoCursor = 0;
    // Icons of the interpolation kinds; entry 0 (Default) stays empty.
    std::unique_ptr<Bitmap> m_InterpolationIcons[6];
    // Guards the timeline list and the timelines against the render thread's panel.
    std::recursive_mutex m_TimelinesMutex;
    // Not owned: the song, track or world holds them. Index = parameter column.
    std::vector<EditableTimelineBase*> m_ParameterTimelines;
    std::unique_ptr<GetTextFromUser> m_ValuePrompt;
    std::vector<std::unique_ptr<RenderText>> m_ParameterLabels;
    std::atomic<int> m_ColumnWidth{0};
    std::unique_ptr<RenderText> m_CursorStatusText;
    std::unique_ptr<RenderText> m_ParameterStatusText;
    std::unique_ptr<RenderText> m_UnsavedText;
    // The panel's drawing on the render thread (made on first use; dies with the editor).
    std::unique_ptr<PanelDrawBackend> m_GlPanelBackend;
    // The cursor the status text was last built for (render thread): the largest float at first.
    Position m_CursorStatusBuiltFor = MaxPosition();
    // Per mode; the render thread reads them for the panel.
    std::atomic<int> m_SelectedColumn[2] = {0, 0};
    std::atomic<int> m_AnchorColumn[2] = {0, 0};
    std::atomic<int> m_EditorMode{0};
    std::shared_ptr<Menu> m_ParameterMenu;
    std::vector<std::unique_ptr<MenuCommand>> m_ParameterCommands;

protected:
    // `given`, or the editor's own GL backend (render thread).
    PanelDrawBackend& PanelBackend(PanelDrawBackend* given);

private:
    static Position MaxPosition() {
        Position p;
        p.value = std::numeric_limits<float>::max();
        return p;
    }
    void BuildParameterMenu();
    // Runs a menu row: the drop-downs close, then only in the parameter editor.
    void CloseMenus();

    // What the open value prompt edits.
    int m_PromptColumn = -1;
    int m_PromptNode = -1;
    bool m_PromptEditsNode = false;
};

// While on, the editors show the race camera instead of their own.
extern std::atomic<bool> g_UseGameCamera;

// The editors' cursor and selection anchor (main thread; the render thread
// reads them through EditorGlobalsSnapshot).
extern Position g_EditorCursor;
extern Position g_EditorAnchor;
// The grid step (half a beat at start): its denominator and value are used.
extern Position g_EditorGrid;
// Zoom of the 2-D (entry 0) and 3-D (entry 1) editors.
extern float g_EditorZoom[2];
// Orbit angles of the 3-D editor camera, and where they stood when the middle
// button went down.
extern float g_EditorCameraAngles[2];
extern float g_EditorCameraAnglesAtPress[2];
// Game clock of the last auto-scroll step of a panel drag.
extern int32_t g_LastAutoScrollMs;
// Where the cursor stood when playback last started in an editor; pausing with
// "returnCursorOnPause" goes back there while it is valid.
extern Position g_PlayStartCursor;
extern bool g_PlayStartCursorValid;

// Editor mouse state of the main loop: buttons held (left, right, middle), where
// each was last pressed, and the pointer, all in window pixels.
extern bool g_EditorMouseHeld[3];
extern float g_EditorMousePressX[3];
extern float g_EditorMousePressY[3];
extern float g_EditorMouseX;
extern float g_EditorMouseY;

// The editor globals as one consistent copy, for the render thread.
struct EditorGlobals {
    Position cursor, anchor, grid;
    float zoom[2] = {40.0f, 150.0f};
    float cameraAngles[2] = {1.57f, -0.61f};
};
// Main thread: publishes the current globals (once an iteration and after jumps).
void PublishEditorGlobals();
// Any thread: the last published copy, never torn.
EditorGlobals EditorGlobalsSnapshot();

// Ry(a0) x Rz(-a1) x v, about world z first: the editor camera's orbit.
math::Vec3 EditorOrbitRotate(float a0, float a1, const math::Vec3& v);

// p on the grid: round(d x p) / d with d the grid's denominator, halves away from 0.
Position SnapToGrid(const Position& p);
// The cursor onto the grid, the anchor with it unless keepAnchor; nothing with
// onlyWithoutSelection while cursor and anchor differ.
void SnapCursorToGrid(bool keepAnchor, bool onlyWithoutSelection);
// Asks the main loop for a short snippet from the cursor, when scrubbing is on.
void RequestAudioScrub();
