// The track editor's construction, drop-downs, activation and small commands.
#include "editors/TrackEditor.h"

#include <SFML/Window/Keyboard.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "editors/EditorMenuKey.h"

namespace {

void TrackEditorCloseMenus() {
    if (Game* game = Game::Get())
        if (game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
}

}  // namespace

TrackEditor::TrackEditor() {
    m_TextPrompt = std::make_unique<GetTextFromUser>();
    m_YesNoDialog = std::make_unique<AskYesNo>();
    m_SelectedPoint = m_RangePoint = 0;
    // This makes the Snippets drop-down without rows; RebuildSnippetsMenu fills it.
    BuildMenus();
    LoadSnippets();
}

TrackEditor::~TrackEditor() {
    // The bar keeps the drop-downs: they must not keep rows that die here.
    for (auto* menu : {&m_EditTrackMenu, &m_ManipulatorMenu, &m_SnippetsMenu})
        if (*menu) {
            RelaxedStore((*menu)->m_EntryAvailable, false);
            (*menu)->Clear();
        }
}

// Builds the three drop-downs once, from the constructor. The rows belong to this editor's
// members, not to the menus, and their handlers capture the editor, which is why the destructor
// has to clear the menus.
void TrackEditor::BuildMenus() {
    Game* game = Game::Get();
    MenuBar* bar = game ? game->m_EditorMenuBar.get() : nullptr;
    using K = sf::Keyboard;
    // Works without a menu bar too: the menu is still made, so the rows have a parent, but it is
    // added to no bar. Each menu starts out unavailable until Activate.
    auto makeMenu = [bar](std::shared_ptr<Menu>& menu, const char* name, int accessKey) {
        menu = MakeMenu(0.018f, 2);
        if (bar) bar->AddMenu(menu, name, EditorMenuKey(accessKey, false, false, true));
        RelaxedStore(menu->m_EntryAvailable, false);
    };
    // Every row closes the drop-downs after acting; `action` returns false when
    // it did nothing, which leaves them open.
    auto add = [](std::vector<std::unique_ptr<MenuCommand>>& list, Menu* menu, const std::string& label,
                  const KeyBinding& key, std::function<bool()> action) {
        auto command = std::make_unique<MenuCommand>();
        // The action is copied into the row's handler, as the parameter is gone once add returns.
        command->InitAndAdd(menu, label, "", key, [action] {
            if (action()) TrackEditorCloseMenus();
        });
        list.push_back(std::move(command));
    };
    // Wraps an action so that it does nothing outside the advanced editor. This lets two rows
    // share a key: plain F mirrors a spline edit in the simple mode and sets the Forward
    // constraint in the advanced one, each row standing aside in the other mode.
    auto advanced = [this](std::function<void()> action) {
        return [this, action] {
            if (!AdvancedMode()) return false;
            action();
            return true;
        };
    };
    auto any = [](std::function<void()> action) {
        return [action] {
            action();
            return true;
        };
    };

    makeMenu(m_EditTrackMenu, "Edit Track", K::E);
    makeMenu(m_ManipulatorMenu, "Manipulator", K::M);
    Menu* edit = m_EditTrackMenu.get();
    auto& e = m_EditTrackCommands;
    m_TrackAutogenItem = std::make_unique<BooleanItem>();
    // Starts as off whatever the song says; Activate sets the value from the song's data.
    m_TrackAutogenItem->Init(edit, "Track Autogeneration", "", false, [this](bool on) { SetTrackAutogeneration(on); });
    m_AdvancedEditorItem = std::make_unique<BooleanItem>();
    m_AdvancedEditorItem->Init(edit, "Advanced Editor", "", false, [](bool on) {
        // Looked up at each change instead of being captured, since the menu is built once and the
        // current song can change.
        Game* g = Game::Get();
        if (SongData* data = g ? g->CurrentSongData() : nullptr) data->m_AdvancedSplineEditor = on;
    });
    add(e, edit, "Toggle Looping Track", KeyBinding{}, any([this] { ToggleLoopingTrack(); }));
    add(e, edit, "Fix up looped track begin/end", KeyBinding{}, any([this] { FixUpLoopedTrack(); }));
    add(e, edit, "Reset Track", KeyBinding{}, any([this] { ResetTrack(); }));
    add(e, edit, "Select All Points", EditorMenuKey(K::A, false, true), [this] {
        SelectAllPoints();
        return false;  // closed first, by the command itself
    });
    add(e, edit, "Insert New Point", EditorMenuKey(K::E), advanced([this] { InsertControlPoint(); }));
    // Delete has a job in both modes: spline edits in the simple one, which leaves the menus open,
    // and control points in the advanced one. Paste below is split the same way.
    add(e, edit, "Delete Selected Points", EditorMenuKey(K::Delete), [this] {
        if (!AdvancedMode()) {
            DeleteSplineEdit();
            return false;
        }
        DeleteControlPoints();
        return true;
    });
    add(e, edit, "Next Point", EditorMenuKey(K::J), advanced([this] { StepSelection(true, false); }));
    add(e, edit, "Previous Point", EditorMenuKey(K::K), advanced([this] { StepSelection(false, false); }));
    add(e, edit, "Next Point (select range)", EditorMenuKey(K::J, true), advanced([this] { StepSelection(true, true); }));
    add(e, edit, "Previous Point (select range)", EditorMenuKey(K::K, true),
        advanced([this] { StepSelection(false, true); }));
    add(e, edit, "Go To Selected Point", EditorMenuKey(K::Period), [this] {
        GoToSelectedPoint();
        return false;
    });
    add(e, edit, "Rotate Left", EditorMenuKey(K::Left), advanced([this] { RotateLeft(); }));
    add(e, edit, "Rotate Right", EditorMenuKey(K::Right), advanced([this] { RotateRight(); }));
    add(e, edit, "Interpolate Orientations", EditorMenuKey(K::I), advanced([this] { InterpolateNormals(); }));
    add(e, edit, "Set Normal Up", EditorMenuKey(K::Num0, false, true), advanced([this] { SetNormalsUp(); }));
    add(e, edit, "Flip Normal", EditorMenuKey(K::F, false, true), advanced([this] { FlipNormals(); }));
    add(e, edit, "Aim Normal At Track", EditorMenuKey(K::T, false, true), advanced([this] { AimControlPoints(false); }));
    add(e, edit, "Aim Normal Away From Track", EditorMenuKey(K::T, true, true),
        advanced([this] { AimControlPoints(true); }));
    add(e, edit, "Make Linear", EditorMenuKey(K::V), advanced([this] { MakeLinear(); }));
    add(e, edit, "Toggle Anchor", EditorMenuKey(K::A, true), advanced([this] { ToggleAnchor(); }));
    add(e, edit, "Mirror Track Horizontally", EditorMenuKey(K::M), any([this] { MirrorTrack(true); }));
    add(e, edit, "Mirror Track Vertically", EditorMenuKey(K::M, true), any([this] { MirrorTrack(false); }));
    add(e, edit, "Set Track Starting Offset", KeyBinding{}, any([this] { PromptStartOffset(); }));
    add(e, edit, "Mirror Spline Edit Horizontally", EditorMenuKey(K::F), [this] {
        if (AdvancedMode()) return false;
        MirrorSplineEdit();
        return true;
    });
    add(e, edit, "Undo", EditorMenuKey(K::Z, false, true), any([this] { UndoAndRebuild(); }));
    add(e, edit, "Redo", EditorMenuKey(K::Y, false, true), any([this] { RedoAndRebuild(); }));
    add(e, edit, "Copy", EditorMenuKey(K::C, false, true), any([this] { CopyControlPoints(std::string(), false); }));
    add(e, edit, "Save Snippet", EditorMenuKey(K::C, true, true), any([this] { PromptSnippetName(); }));
    add(e, edit, "Paste", EditorMenuKey(K::V, false, true), [this] {
        if (!AdvancedMode()) {
            PasteSplineEdits();
            return false;
        }
        PasteControlPoints(std::nullopt, std::nullopt);
        RebuildTrack(false);
        return true;
    });
    add(e, edit, "Paste (Keep Up Orientation)", EditorMenuKey(K::V, true, true), any([this] {
            PasteControlPoints(std::nullopt, std::nullopt);
            RebuildTrack(false);
        }));
    add(e, edit, "Use Latest Spline Version", KeyBinding{}, any([this] { UseLatestSplineVersion(); }));

    Menu* gizmo = m_ManipulatorMenu.get();
    auto& g = m_ManipulatorCommands;
    add(g, gizmo, "Enable Slide Mode", EditorMenuKey(K::Q), advanced([this] { m_SlideMode = true; }));
    add(g, gizmo, "Disable Slide Mode", EditorMenuKey(K::A), advanced([this] { m_SlideMode = false; }));
    add(g, gizmo, "Toggle Slide Mode", EditorMenuKey(K::Tab), advanced([this] { m_SlideMode = !m_SlideMode; }));
    struct Constraint {
        const char* label;
        int key;
        TranslationConstraint value;
    };
    static const Constraint kConstraints[6] = {
        {"Constrain Translation - Forward", K::F, TranslationConstraint_Forward},
        {"Constrain Translation - Backward", K::B, TranslationConstraint_Backward},
        {"Constrain Translation - Along Normal", K::N, TranslationConstraint_AlongNormal},
        {"Constrain Translation - Toward Track", K::T, TranslationConstraint_TowardTrack},
        {"Constrain Translation - Swing Side To Side", K::W, TranslationConstraint_SwingSideToSide},
        {"Disable Translation Constraint", K::D, TranslationConstraint_None}};
    for (const Constraint& c : kConstraints) {
        // Copied so that each row's handler carries its own constraint value.
        const TranslationConstraint value = c.value;
        add(g, gizmo, c.label, EditorMenuKey(c.key), advanced([this, value] { m_TranslationConstraint = value; }));
    }
    struct Mode {
        const char* label;
        int key;
        int mode;
    };
    static const Mode kModes[3] = {{"Translate Mode", K::G, Manipulator_Translation},
                                   {"Rotate Mode", K::R, Manipulator_Orientation},
                                   {"Scale Mode", K::S, Manipulator_Scale}};
    for (const Mode& m : kModes) {
        const int mode = m.mode;
        // Unlike the rows above, the gizmo modes can be picked with or without the advanced
        // editor.
        add(g, gizmo, m.label, EditorMenuKey(m.key), any([this, mode] {
                m_Manipulator.SetMode(mode);
                m_Manipulator.UpdateModeLabel();
            }));
    }

    makeMenu(m_SnippetsMenu, "Snippets", K::S);
}

// Shows the drop-downs and brings the two switches in line with the current song, which may have
// changed since the last activation. The snippet rows are rebuilt each time too.
void TrackEditor::Activate() {
    for (Menu* menu : {m_EditTrackMenu.get(), m_SnippetsMenu.get(), m_ManipulatorMenu.get()})
        if (menu) RelaxedStore(menu->m_EntryAvailable, true);
    Game* game = Game::Get();
    const SongData* data = game ? game->CurrentSongData() : nullptr;
    // Without song data, or while the setting is not known, the row shows off.
    m_TrackAutogenItem->SetValue(data && data->m_TrackSplineAutogenKnown && data->m_TrackSplineAutogen);
    m_AdvancedEditorItem->SetValue(data && data->m_AdvancedSplineEditor);
    MoveGizmoTo(m_SelectedPoint);
    RebuildSnippetsMenu();
}

// Only hides the menus; the rows stay, so Activate can show them again without building them.
void TrackEditor::Deactivate() {
    for (Menu* menu : {m_EditTrackMenu.get(), m_SnippetsMenu.get(), m_ManipulatorMenu.get()})
        if (menu) RelaxedStore(menu->m_EntryAvailable, false);
}

// ---- Small commands ----

void TrackEditor::ToggleLoopingTrack() {
    Track* track = CurrentTrack();
    if (!track) return;
    track->TrackLoop = !track->TrackLoop;
    GetNarratedChannel() << (track->TrackLoop ? "enabled" : "disabled");
}

// SelectAll runs in either mode; control points are taken only in the advanced one, as an
// inclusive range: with five points, 0 to 4. Both ends are set under the mutex that guards the
// point list, so they match its size.
void TrackEditor::SelectAllPoints() {
    TrackEditorCloseMenus();
    SelectAll();
    Track* track = CurrentTrack();
    if (!AdvancedMode() || !track) return;
    std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
    m_SelectedPoint = 0;
    m_RangePoint = static_cast<int>(track->m_ControlPoints.size()) - 1;
}

void TrackEditor::StepSelection(bool forward, bool extend) {
    Track* track = CurrentTrack();
    if (!track) return;
    const int count = static_cast<int>(track->m_ControlPoints.size());
    // Stops at the ends instead of wrapping: with five points, a step forward from 4 stays at 4,
    // and a step back from 0 stays at 0.
    const int index = forward ? std::min(m_SelectedPoint + 1, count - 1) : std::max(m_SelectedPoint - 1, 0);
    SelectControlPoint(index, extend);
}

// Goes from the point's parameter to beats and then to samples, and seeks there. The parameter is
// copied under the lock, and the conversion and seek are done after its release.
void TrackEditor::GoToSelectedPoint() {
    Game* game = Game::Get();
    Track* track = CurrentTrack();
    Song* song = t_CurrentSong;
    if (!AdvancedMode() || !game || !track || !song) return;
    // Only a point that exists has a parameter to go to.
    float param;
    {
        std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
        // The parameters are a list of their own, so the index is checked against both lists.
        if (!ValidPoint(m_SelectedPoint) || static_cast<size_t>(m_SelectedPoint) >= track->m_ControlPointParams.size())
            return;
        param = track->m_ControlPointParams[static_cast<size_t>(m_SelectedPoint)];
    }
    const double beats = track->ParamToSongPosition(param, *song);
    game->SeekSong(song->PositionToSamples(beats));
    // The position is read back after the seek, so the cursor follows where the song now stands:
    // 96000 samples at 48000 per second are 2 seconds. A rate of zero falls back to 44100, which
    // avoids a division by zero.
    const double rate = static_cast<double>(game->m_SongSampleRate.load());
    const double seconds = static_cast<double>(game->m_SongSamplePosition.load()) / (rate > 0.0 ? rate : 44100.0);
    // Cursor and anchor go together, so no span is left selected.
    g_EditorCursor = g_EditorAnchor = Position(static_cast<float>(song->SecondsToPosition(seconds)));
}

void TrackEditor::PromptStartOffset() {
    Track* track = CurrentTrack();
    if (!track) return;
    std::ostringstream current;
    current << track->TrackStartOffset;
    // The answer comes through a callback, which looks the track up again, as the current one may
    // be another by then.
    m_TextPrompt->Open(
        "Set track starting offset, as a distance.",
        [this](std::string text, bool confirmed) { OnStartOffsetEntered(text, confirmed); }, current.str());
    TrackEditorCloseMenus();
}

// Returns zero for text that does not start with a number or is out of range, so such an answer,
// once confirmed, sets the offset to zero instead of keeping the old one. Trailing text is
// ignored: "2.5 m" gives 2.5.
float TrackEditor::ParseStartOffset(const std::string& text) {
    // strtof does not reset errno on success, so a stale ERANGE would turn a good number into
    // zero.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // "inf" and "nan" are no distance either.
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(value)) return 0.0f;
    return value;
}

void TrackEditor::OnStartOffsetEntered(const std::string& text, bool confirmed) {
    Track* track = CurrentTrack();
    if (!confirmed || !track) return;
    track->TrackStartOffset = ParseStartOffset(text);
}

void TrackEditor::UseLatestSplineVersion() {
    Track* track = CurrentTrack();
    if (!track) return;
    if (track->SplineVersion == 1) {
        GetNarratedChannel() << "already using latest version\n";
    } else {
        {
            std::lock_guard<std::recursive_mutex> lock(track->m_SplineMutex);
            track->SplineVersion = 1;
        }
        // Changing the version alone does not rebuild the track, so that is done here, once the
        // mutex is released.
        RebuildTrack(false);
        GetNarratedChannel() << "converted\n";
    }
    TrackEditorCloseMenus();
}

// The rebuild is needed because a command such as TrackEditCommand puts back the control points
// but does not rebuild the track from them.
void TrackEditor::UndoAndRebuild() {
    Undo();
    RebuildTrack(false);
}

void TrackEditor::RedoAndRebuild() {
    Redo();
    RebuildTrack(false);
}

// Official snippets cannot be deleted here, and an unknown name is ignored; neither opens the
// dialog.
void TrackEditor::AskDeleteSnippet(const std::string& name) {
    auto found = m_Snippets.find(name);
    if (found == m_Snippets.end() || found->second.official) return;
    m_YesNoDialog->Ask(
        "really delete " + name,
        [this, name](bool yes) {
            if (!yes) return;
            // Erased by the copied name, not through the iterator found above, since the snippets
            // may change before the answer comes.
            m_Snippets.erase(name);
            RebuildSnippetsMenu();
            SaveSnippets();
        },
        false);
}

// ---- Snippets ----

void TrackEditor::RebuildSnippetsMenu() {
    if (!m_SnippetsMenu) return;
    // The menu must let go of its rows before the next line destroys them.
    m_SnippetsMenu->Clear();
    m_SnippetMenuItems.clear();
    for (const auto& [name, snippet] : m_Snippets) {
        auto item = std::make_unique<MenuCommand>();
        // The handlers need a copy of their own: they outlive this loop, and AskDeleteSnippet
        // erases the map entry while the row still exists.
        const std::string bound = name;
        // The prefix is for display; the handlers use the bare name, which is the key in
        // m_Snippets.
        item->InitAndAdd(m_SnippetsMenu.get(), snippet.official ? "Official: " + name : name, "", KeyBinding{},
                         [this, bound] {
                             TrackEditorCloseMenus();
                             InsertSnippet(bound);
                         });
        // Delete on a row asks to remove its snippet; other keys do nothing here.
        item->m_OtherKeyHandler = [this, bound](int key) {
            if (key != sf::Keyboard::Delete) return;
            TrackEditorCloseMenus();
            AskDeleteSnippet(bound);
        };
        m_SnippetMenuItems.push_back(std::move(item));
    }
}

void TrackEditor::PromptSnippetName() {
    TrackEditorCloseMenus();
    m_TextPrompt->Open(
        "SNIPPET NAME", [this](std::string text, bool confirmed) { OnSnippetNameEntered(text, confirmed); },
        std::string());
}

void TrackEditor::OnSnippetNameEntered(const std::string& text, bool confirmed) {
    if (!confirmed || text.empty()) return;
    // A plain Copy passes an empty name and false; here the typed name and true ask for a snippet
    // instead. The menu is rebuilt afterwards so that it matches the snippets without waiting for
    // the next Activate.
    CopyControlPoints(text, true);
    RebuildSnippetsMenu();
}
