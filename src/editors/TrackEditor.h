#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/Editor.h"
#include "editors/Manipulator.h"
#include "graphics/ViewTransform.h"
#include "render/FlatColorShader.h"
#include "song/Track.h"

class AskYesNo;
class BooleanItem;
class GetTextFromUser;
class Menu;
class MenuCommand;
class Song;
class TrackEditCommand;

// How a gizmo drag of a control point is held to the track.
enum TranslationConstraint {
    TranslationConstraint_None = 0,
    TranslationConstraint_Backward = 1,
    TranslationConstraint_Forward = 2,
    TranslationConstraint_AlongNormal = 3,
    TranslationConstraint_TowardTrack = 4,
    TranslationConstraint_SwingSideToSide = 5,
};

// A named run of control points kept for inserting elsewhere on a track.
struct TrackSnippet {
    bool official = false;
    std::string contents;
    float length = 0.0f;
};

// Edits the current song's track: its control points in advanced mode, its
// spline edits otherwise.
class TrackEditor : public Editor {
public:
    TrackEditor();
    ~TrackEditor() override;

    bool Is3D() const override { return true; }
    // Shows the three menus and refreshes the check items from the current song;
    // the parameter drop-down stays unlisted.
    void Activate() override;
    void Deactivate() override;

    // ---- Menu commands ----
    void ToggleLoopingTrack();
    void SelectAllPoints();
    void GoToSelectedPoint();
    void PromptStartOffset();
    void OnStartOffsetEntered(const std::string& text, bool confirmed);
    // The typed start offset: 0 for text that is no finite number.
    static float ParseStartOffset(const std::string& text);
    void UseLatestSplineVersion();
    // Next or previous point, extending the range or not.
    void StepSelection(bool forward, bool extend);
    void AskDeleteSnippet(const std::string& name);
    void UndoAndRebuild();
    void RedoAndRebuild();

    // ---- Control points ----
    // After every edit: the spline, the surface, the scenery and (unless
    // skipped) the note models.
    void RebuildTrack(bool skipNoteModels);
    void SelectControlPoint(int index, bool extend);
    void DeleteControlPoints();
    void InsertControlPoint();
    void RotateLeft();
    void RotateRight();
    void InterpolateNormals();
    void SetNormalsUp();
    void FlipNormals();
    void AimControlPoints(bool away);
    void MakeLinear();
    // False when the range has no two ends to line up between.
    bool LinearizeSelection();
    void ToggleAnchor();
    void MirrorTrack(bool horizontal);
    void FixUpLoopedTrack();
    void ResetTrack();
    void ScaleTrack(float factor);
    void PasteControlPoints(std::optional<std::string> text, std::optional<int64_t> position);
    void SetTrackAutogeneration(bool on);
    // The four-point straight track; not recorded.
    void ResetToFourPoints();
    // Whether the current song's entry asks for the control-point editor.
    bool AdvancedMode() const;
    // Whether `index` names a control point of the current track.
    bool ValidPoint(int index) const;

    // ---- Snippets, clipboard and spline edits ----
    void RebuildSnippetsMenu();
    void CopyControlPoints(const std::string& name, bool save);
    void PromptSnippetName();
    void OnSnippetNameEntered(const std::string& text, bool confirmed);
    // Inserts the control points of a clipboard text; the caller holds the
    // track mutex. `index` is one past the last inserted point.
    bool InsertControlPointsFromJson(int& index, Song* song, std::optional<std::string> text,
                                     std::optional<int64_t> position, std::optional<int> insertAt);
    bool PasteSplineEdits();
    void DeleteSplineEdit();
    void MirrorSplineEdit();
    void InsertSnippet(const std::string& name);
    void SaveSnippets();
    void CopySplineEdits();
    // Empties the library and reads the user's file, then the official one.
    void LoadSnippets();
    // One snippet file's text into `library`; anything unreadable adds nothing.
    static void ReadSnippetFile(const std::string& text, bool official, std::map<std::string, TrackSnippet>& library);

    // ---- Spline-edit application and whole-track edits ----
    // Rebuilds the control points from the spline-edit timeline.
    void ApplySplineEdits(Song* song);
    // Fills the timeline with official snippets every 16 beats, seeded by the
    // song's name, and applies it; only for a song whose entry asks for it.
    void AutogenerateTrack(Song* song, bool announce);
    void RandomTrack();
    void ReverseTrack();

    // ---- Input, gizmo drags and navigation (TrackEditorInput.cpp) ----
    void HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                      int64_t songTime) override;
    void Update(int64_t songTime) override;
    bool JumpToNode(bool forward, const Modifiers& modifiers) override;
    void AnnounceCursor() override;
    // The control point nearest the line through the mouse ray (window pixels),
    // however far; -1 without points.
    int PickControlPoint(const math::Vec2& mouse) const;
    // The first of the points nearest the infinite line through `ray`; -1 for none.
    static int NearestToRay(const std::vector<TrackControlPoint>& points, const Ray& ray);
    // The line a constrained translation of point `selected` keeps to; false
    // where it is not defined. The caller holds the track mutex.
    bool ConstraintLine(TranslationConstraint constraint, int selected, math::Vec3& origin,
                        math::Vec3& direction) const;

    // ---- Overlay and HUD (TrackEditorOverlay.cpp) ----
    // What the render thread draws from: the main thread's editor state, copied
    // under the track mutex once an iteration.
    struct OverlayState {
        bool advanced = false;
        int selected = 0;
        int range = 0;
        bool slide = false;
        TranslationConstraint constraint = TranslationConstraint_None;
        bool dragging = false;
        int mode = Manipulator_Translation;
        // The gizmo's live drag transform.
        Transform drag;
        struct Edit {
            float position = 0.0f;
            std::string name;
            // Whether the library holds the snippet.
            bool known = false;
        };
        std::vector<Edit> edits;
    };
    // Main thread: publishes the state above.
    void PublishOverlayState();
    // One thing the overlay draws with the flat-colour program, in order.
    using OverlayDraw = FlatColorShader::Item;
    // The overlay's points, boxes and lines (the gizmo apart); the caller holds
    // the track mutex. `cursor`: the editor cursor's beats.
    void BuildOverlayDraws(std::vector<OverlayDraw>& out, float cursor) const;
    struct HudText {
        int x = 0, y = 0;
        std::string text;
    };
    // The HUD's texts in a window of width x height at the play position (audio
    // samples); the caller holds the track mutex.
    std::vector<HudText> ManipulatorHudTexts(int width, int height, int64_t playSample) const;
    // Render thread, scene pass: points, links, anchors, drag previews, the
    // gizmo or the spline-edit boxes; then the editor's prompt and yes/no dialog.
    void DrawEditorOverlay();
    // Render thread, screen pass: the gizmo's handles and the anchor and gizmo
    // texts, or the snippet names near the play position.
    void DrawManipulatorHud();
    // Guarded by the track mutex.
    OverlayState m_OverlayState;
    // Render thread: the overlay's list, kept between frames for its storage.
    std::vector<OverlayDraw> m_OverlayDraws;

    // ---- Members ----
    std::unique_ptr<GetTextFromUser> m_TextPrompt;
    std::unique_ptr<AskYesNo> m_YesNoDialog;
    Manipulator m_Manipulator;
    int m_SelectedPoint = 0;
    int m_RangePoint = 0;
    std::shared_ptr<Menu> m_EditTrackMenu;
    std::unique_ptr<BooleanItem> m_TrackAutogenItem;
    std::unique_ptr<BooleanItem> m_AdvancedEditorItem;
    std::vector<std::unique_ptr<MenuCommand>> m_EditTrackCommands;
    std::shared_ptr<Menu> m_ManipulatorMenu;
    std::vector<std::unique_ptr<MenuCommand>> m_ManipulatorCommands;
    bool m_SlideMode = false;
    // Ctrl as the last input handler saw it: a translation drag snaps to a picked point.
    bool m_CtrlHeld = false;
    // An undefined constraint line was logged for the drag in progress.
    bool m_ConstraintLogged = false;
    TranslationConstraint m_TranslationConstraint = TranslationConstraint_None;
    std::vector<TrackControlPoint> m_DragStartPoints;
    std::map<std::string, TrackSnippet> m_Snippets;
    std::shared_ptr<Menu> m_SnippetsMenu;
    std::vector<std::unique_ptr<MenuCommand>> m_SnippetMenuItems;

private:
    void BuildMenus();
    // The current track, or null without a game.
    Track* CurrentTrack() const;
    // The gizmo onto point `index` when it names one.
    void MoveGizmoTo(int index);
    // The selected range [lo, hi] (unchecked).
    std::pair<int, int> SelectedRange() const;
    // Runs and keeps the command, and logs it.
    void RecordEdit(std::unique_ptr<TrackEditCommand> command);
    // Records `after` (the track's list edited in place and put back).
    void RecordInPlace(const std::vector<TrackControlPoint>& before, const std::string& name);
    void RecordCopy(std::vector<TrackControlPoint> after, const std::string& name);
    // The up vectors of the selected range turned by one nudge, recorded in place.
    void RotateSelection(bool right, const std::string& name);
    // A gizmo release: the turn or scale applied (a translation moved live),
    // recorded as one command, and the track rebuilt.
    void FinishDrag();
    // `edit` applied to a copy of each selected point, recorded as a copy.
    void EditSelectionCopy(void (*edit)(TrackControlPoint&), const std::string& name);
};
