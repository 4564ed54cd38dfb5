#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/InputBindings.h"
#include "editors/Editor.h"
#include "song/Button.h"
#include "song/Position.h"

class Menu;
class MenuCommand;
class RenderText;
class SFMLModel;
class SliceEditCommand;
class Song;
class StereoLimiter;
struct InstrumentNote;
struct ScreenRect;
namespace sf {
class Image;
class Texture;
class VertexArray;
}

// Edits notes, instruments, slices, tempo and camera parameters of the loaded
// song. Column i of the channel view is sample channel i.
class SongEditor : public Editor {
public:
    SongEditor();
    ~SongEditor() override;

    // ---- Editor hooks ----
    void Activate() override;
    void Deactivate() override;
    void HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt, int64_t songTime) override;
    void Update(int64_t songTime) override;
    bool JumpToNode(bool forward, const Modifiers& modifiers) override;
    void AnnounceCursor() override;
    void AnnounceColumns() override;
    // The cursor stays where the user put it while the song is scrolled.
    bool CursorFollowsPlayback() const override { return false; }
    void OnTimelinesEdited(const TimelineEditBits& bits) override;

    // Render thread: the editor's overlay at song time `time`: annotations,
    // placed samples, waveform, status, instrument list, difficulty graph,
    // limiter meters and the value prompt. The panel, the placed samples' bars,
    // marks and names go through `backend` (the batching GL backend by default).
    void DrawInfo(int64_t time, PanelDrawBackend* backend = nullptr);
    // The overlay's annotation lines on screen at `time`: screen y and text, in
    // position order ("2 1/2: BPM:140 Pause:1").
    std::vector<std::pair<float, std::string>> AnnotationLines(int64_t time);

    // ---- Note input (channel view) ----
    // A note input pressed while paused: places or removes a note of `type` at
    // the cursor in the current column; `move` moves the span's notes instead.
    void EditNote(int type, bool zigZagStart, bool move);
    // Stretches the hold of the nearest earlier note of `type` to the cursor.
    void EditHoldDuration(int type);
    // Notes of `type` (all with -1) in the span go to the current column. Not undoable.
    void MoveNotesToChannel(int type);
    // Live recording while the song plays: rhythm input `input` went down or up
    // at song time t.
    virtual void AddNote(int input, bool pressed, int64_t t);
    // X while recording: a slice at the grid line nearest song time t (never removes one).
    virtual void ToggleSliceAtPlayback(int64_t t);

    // ---- Placed samples, instruments and channels ----
    // The selected instrument (or the stop) at `position`, -1 for the cursor.
    void InsertSample(bool stop, float position = -1.0f);
    // The current column's samples in the span, or the one under the cursor.
    void DeleteSelection();
    void MoveSample(bool up);
    void MoveSampleDown() { MoveSample(false); }
    void AdjustSampleOffset(int delta);
    void ToggleInstrumentKeysounds();
    void AdjustInstrumentVolume(bool up);
    void AdjustSampleVolumes(bool up);
    void RampSampleVolumes();
    void MuteChannel();
    void MuteOtherChannels();

    // ---- Slices ----
    void ToggleSlice(const Position& p, bool addOnly);
    void FillSlices();
    void DeleteSlices();
    void SnapSlices();
    void OnAutoSliceEntered(const std::string& text, bool confirmed, int mode);
    // Mode 0 finds onsets in the sample, mode 1 in a high-passed copy.
    void FindSlices(int mode, float sensitivity);

    // ---- Clipboard ----
    void CopyNotes();
    void CopyInstruments();
    void CopySlices();
    void CopyTrackTypes();
    void Paste();

    // ---- Note and zig-zag operations ----
    void DeleteSelectedNotes();
    void PromptNoteHeight();
    void OnNoteHeightEntered(const std::string& text, bool confirmed);
    void SetSelectedNoteHeight(float height);
    void RemoveHolds();
    void MirrorNotes();
    void ShiftNotes(bool left);
    void ReverseZigZags();
    void PromptZigZagSize();
    void OnZigZagSizeEntered(const std::string& text, bool confirmed);
    void AdjustZigZagSize(bool decrease);
    void ToggleZigZagStart();
    void ToggleZigZagAutogen();
    void ToggleActiveZigZags();

    // ---- Song values ----
    void ToggleGameVersion();
    void ToggleTrackLines();
    void ToggleCameraFollowsCenter();
    void AdjustTrackVolume(float step);
    void SetEndOfTrackPosition();
    void ClearEndOfTrackPosition();
    void ToggleLimitZigZagConnectorLength();
    void UndoAndRefresh();
    void RedoAndRefresh();
    void RefreshDifficultyGraph();
    void RefreshInstrumentsList();

    // ---- Lookups and refresh ----
    struct SampleHit {
        bool found = false;
        InstrumentNote* sample = nullptr;
        Position relative;
    };
    // The placed sample of `channel` whose span holds p (the later one in the
    // list when two overlap; the end counts as inside).
    SampleHit FindSampleAt(const Position& p, int channel) const;
    // Buttons of the current pattern in the span and the column range, last first.
    void ForEachSelectedButton(void (*function)(Button&, void*), void* argument);
    void ForEachSelectedButton(const std::function<void(Button&)>& function);
    void ForEachSelectedSample(void (*function)(InstrumentNote&, Position, void*), void* argument);
    void RebuildNoteModels();
    void RefreshTrackIfNeeded();
    // The current difficulty's note list of player 0 (made when `create`).
    std::vector<Button>* CurrentPattern(bool create = false);
    // The cursor column of the current mode.
    int CurrentColumn() const { return m_SelectedColumn[m_EditorMode.load()].load(); }
    bool ChannelView() const { return m_EditorMode.load() == 0; }
    bool IsActiveZigZag(const Button& b) const;

    // "Edit BPM", ... ; the song values as the columns show them.
    static const char* const kSongValueNames[16];
    static const char* const kValuePrompts[16];

    // ---- Members ----
    KeyBinding m_ParameterShortcuts[16];
    // Clicks right of this x (pixels) pick instruments; half the window width.
    std::atomic<int> m_InstrumentListEdge{0};
    // Index into the current song's instrument list; compared with its size on every use.
    std::atomic<int> m_SelectedInstrument{0};
    // Made by the overlay on first use.
    std::unique_ptr<RenderText> m_OverlayText;
    // 100 columns of two vertices along the bottom; taken after g_SongCommandsMutex.
    std::unique_ptr<sf::VertexArray> m_DifficultyGraph;
    std::mutex m_DifficultyGraphMutex;
    // Render thread only.
    std::unique_ptr<sf::Image> m_WaveformImage;
    std::unique_ptr<sf::Texture> m_WaveformTexture;
    std::unique_ptr<SFMLModel> m_DifficultyGraphModel;
    std::shared_ptr<Menu> m_TrackInfoMenu, m_EditMenu, m_NotesMenu, m_InstrumentsMenu, m_SlicesMenu;
    std::vector<std::unique_ptr<MenuCommand>> m_Commands;
    std::unique_ptr<RenderText> m_FirstRunHint;
    // Bit 0: zig-zag 0 (types 5, 6); bit 1: zig-zag 1 (types 7, 8). The render thread reads it.
    std::atomic<int> ActiveZigZags{3};
    float m_ZigZagSize = 2.0f;
    // The last auto-slice sensitivity typed, shared by both auto-slice rows.
    static std::string s_AutoSliceSensitivity;

private:
    void BuildMenus();
    // Song-value commands change saved data without a history entry.
    static void MarkUnsaved();
    // The game's text prompt.
    static void OpenPrompt(const std::string& prompt, std::function<void(std::string, bool)> callback,
                           const std::string& current);
    void AnnounceSelectedInstrument();
    // Refuses the zig-zag edits while the song generates its zig-zags.
    bool ZigZagsLocked() const;
    void RegenerateAndRebuild(const char* trace, bool force = true);
    // A slice edit's tail: history, regeneration, note models and track.
    void FinishSliceEdit(std::unique_ptr<SliceEditCommand> command, const char* trace);
    void PasteButtons(const nlohmann::json& data);
    void PasteSamples(const nlohmann::json& data, bool keepChannels);
    void PasteSlices(const nlohmann::json& data);
    void DrawWaveform(int64_t time, const SampleHit& hit);
};

// The song's placed samples in ascending position order, equal ones kept in order.
void SortPlacedSamples(Song& song);

// Tells the overlay to rebuild the waveform of the sample under the cursor.
extern std::atomic<bool> g_SampleDisplayDirty;

// The overlay's level meter of a limiter: level down from the top in white, gain
// reduction in red on the left half, the threshold as a grey rule. `rect` in
// screen units of mode 2.
void DrawLimiterMeter(const ScreenRect& rect, const StereoLimiter& limiter);

// The song editor's menus list this text hint until the song has instruments.
extern const char* const kSongEditorFirstRunHint;
