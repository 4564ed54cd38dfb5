// The song editor's construction, drop-downs and the song-value commands.
#include "editors/SongEditor.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "graphics/Draw2D.h"
#include "graphics/RenderText.h"
#include "graphics/SFMLModel.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/GetTextFromUser.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "ui/Narrator.h"

const char* const kSongEditorFirstRunHint =
    "Use [File Menu -> Open Track Folder] to open the folder where audio files can be placed.\n"
    "Then, use [Instruments Menu -> Refresh Instruments] to load the audio files.";

std::string SongEditor::s_AutoSliceSensitivity;

// The timelines' own display names.
const char* const SongEditor::kSongValueNames[16] = {
    "BPM",          "Game Speed",  "Pauses",         "Track Stretch", "Cylinder",   "Left Wall",
    "Track Middle", "Right Wall",  "Camera X Position", "Camera Pitch", "Camera Height", "Camera Yaw",
    "Camera Roll",  "Camera Barrel Roll", "ZZ0 Height ", "ZZ1 Height"};

// Parallel to kSongValueNames: BuildMenus uses one index for the name, the prompt and the
// shortcut, so an entry added or moved in one array has to be added or moved in the others.
const char* const SongEditor::kValuePrompts[16] = {
    "ENTER BPM (ERASE TO DELETE)",
    "ENTER GAME SPEED (ERASE TO DELETE)",
    "ENTER PAUSE DURATION IN BEATS (ERASE TO DELETE)",
    "ENTER WORLD STRETCH (ERASE TO DELETE)",
    "ENTER TRACK CYLINDER 1 TO -1 (ERASE TO DELETE)",
    "ENTER LEFT WALL POSITION (ERASE TO DELETE)",
    "ENTER TRACK MIDDLE POSITION (ERASE TO DELETE)",
    "ENTER RIGHT WALL POSITION (ERASE TO DELETE)",
    "ENTER CAMERA X POSITION (ERASE TO DELETE)",
    "ENTER CAMERA PITCH 1 to 0 (ERASE TO DELETE)",
    "ENTER CAMERA HEIGHT (ERASE TO DELETE)",
    "ENTER CAMERA YAW (ERASE TO DELETE)",
    "ENTER CAMERA ROLL (ERASE TO DELETE)",
    "ENTER CAMERA BARREL ROLL (ERASE TO DELETE)",
    "ENTER ZIG ZAG 0 HEIGHT 0 to 1 (ERASE TO DELETE)",
    "ENTER ZIG ZAG 1 HEIGHT 0 to 1 (ERASE TO DELETE)"};

namespace {

void SongEditorSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

KeyBinding SongEditorKey(sf::Keyboard::Key key, bool shift = false, bool ctrl = false, bool alt = false) {
    KeyBinding b;
    b.key = key;
    b.shift = shift;
    b.ctrl = ctrl;
    b.alt = alt;
    return b;
}

// Does nothing while there is no game or no menu bar, so row actions can call it without checking.
void SongEditorCloseMenus() {
    if (Game* game = Game::Get())
        if (game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
}

// Stream formatting keeps six significant digits and drops trailing zeros, so 0.85 reads as "0.85"
// where std::to_string would give "0.850000".
std::string SongEditorFloatText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// The held value at p: the last node at or before it, the default before the first.
template <typename TimelineT>
auto SongEditorHeldValue(const TimelineT& timeline, const Position& p) {
    // A negative index means that p lies before the first node. With nodes at 4 and 8, position 6
    // gives the value of the node at 4, and position 2 gives the default.
    const int i = timeline.IndexAtOrBefore(p.value);
    return i >= 0 ? timeline.m_Nodes[static_cast<size_t>(i)].m_Value : timeline.m_DefaultNode.m_Value;
}

}  // namespace

// The shortcuts are set before BuildMenus runs because it reads them to decide which value rows to
// add. Setting one later would not create its row.
SongEditor::SongEditor() {
    // 1. Shortcuts: only the BPM one is bound.
    m_ParameterShortcuts[0] = SongEditorKey(sf::Keyboard::B, false, true);
    // The text is static and outlives any single editor, so the default is filled in only while
    // nothing is stored.
    if (s_AutoSliceSensitivity.empty()) s_AutoSliceSensitivity = "5";
    // 3. The hint the overlay shows while the song has no instruments.
    Game* game = Game::Get();
    // Without a game there is no font to point at, and the hint is then built with a null one.
    m_FirstRunHint = std::make_unique<RenderText>(game ? &game->m_FontVT323 : nullptr, 0.025f, 2);
    m_FirstRunHint->SetString(kSongEditorFirstRunHint);
    m_FirstRunHint->m_Centered = true;
    // 4. and 5.
    BuildMenus();
    // Invisible at the origin until the first refresh.
    m_DifficultyGraph = std::make_unique<sf::VertexArray>(sf::TriangleStrip, 200);
}

SongEditor::~SongEditor() {
    // The bar keeps the drop-downs: they must not keep rows that die here.
    for (auto* menu : {&m_TrackInfoMenu, &m_EditMenu, &m_NotesMenu, &m_InstrumentsMenu, &m_SlicesMenu})
        if (*menu) {
            // The entry is withdrawn from the bar before its rows are cleared, so an emptied
            // drop-down is not left on offer.
            RelaxedStore((*menu)->m_EntryAvailable, false);
            (*menu)->Clear();
        }
    if (m_ParameterMenu) m_ParameterMenu->Clear();
    // The commands are destroyed only after every menu that lists them has been cleared. Their
    // actions also capture this editor, so none of them may outlive it.
    m_ParameterCommands.clear();
    m_Commands.clear();
}

// For edits that go straight into the song or its data. It raises the flag on the game, and
// without a game there is nothing to flag.
void SongEditor::MarkUnsaved() {
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
}

// Hands the callback to the game's dialog, to be called with the text and whether it was
// confirmed. The answer can come long after this returns, so a callback should capture values and
// look up the song data again. Without a dialog the callback is dropped.
void SongEditor::OpenPrompt(const std::string& prompt, std::function<void(std::string, bool)> callback,
                            const std::string& current) {
    Game* game = Game::Get();
    if (game && game->m_TextEntryDialog) game->m_TextEntryDialog->Open(prompt, std::move(callback), current);
}

// Creates the five drop-downs and their rows. The actions run long after this function has
// returned, so they capture this and copies of values, never the local variables by reference. The
// rows of m_ParameterMenu are added to a menu that is not created here.
void SongEditor::BuildMenus() {
    Game* game = Game::Get();
    MenuBar* bar = game ? game->m_EditorMenuBar.get() : nullptr;
    using K = sf::Keyboard;
    // The bar and the editor share ownership of each drop-down, which is why the destructor has to
    // empty it instead of relying on its destruction. A new drop-down starts with its entry
    // unavailable.
    auto makeMenu = [bar](std::shared_ptr<Menu>& menu, const char* name) {
        menu = MakeMenu(0.018f, 2);
        if (bar) bar->AddMenu(menu, name, KeyBinding{});
        RelaxedStore(menu->m_EntryAvailable, false);
    };
    // `closeFirst`: the drop-downs close before the action (else the action decides).
    auto add = [this](Menu* menu, const std::string& label, const KeyBinding& key, std::function<void()> action,
                      bool closeFirst = true) {
        // The row is registered with the menu first and then moved into m_Commands, which owns it.
        // Moving the unique_ptr does not move the command itself, so what the menu was given stays
        // valid.
        auto command = std::make_unique<MenuCommand>();
        command->InitAndAdd(menu, label, "", key, [action, closeFirst] {
            if (closeFirst) SongEditorCloseMenus();
            action();
        });
        m_Commands.push_back(std::move(command));
    };
    // A row that acts only in the channel view.
    auto channel = [this](std::function<void()> action) {
        // The mode is tested when the row fires, not when the menu is built, so one row serves
        // both modes. In the other mode the menus still close, because that happens before this
        // wrapper is called.
        return [this, action] {
            if (ChannelView()) action();
        };
    };

    // Track Info.
    makeMenu(m_TrackInfoMenu, "Track Info");
    // The pointer to member lets one loop build the rows for all four texts, reading and writing
    // whichever field the entry names.
    struct InfoField {
        const char* label;
        const char* prompt;
        std::string SongData::*field;
    };
    static const InfoField kInfo[4] = {{"Edit Name", "TRACK NAME:", &SongData::m_Name},
                                       {"Edit Artist", "ARTIST NAME:", &SongData::m_Artist},
                                       {"Edit Creator", "CREATOR NAME:", &SongData::m_Creator},
                                       {"Edit Web Site", "WEB SITE:", &SongData::m_Url}};
    for (const InfoField& info : kInfo) {
        // Each row copies its InfoField, and the callback copies it again, so both stay usable
        // after the loop.
        add(
            m_TrackInfoMenu.get(), info.label, KeyBinding{},
            [info] {
                // With no song data the action returns before closing the menus, and no prompt
                // appears.
                Game* g = Game::Get();
                SongData* data = g ? g->CurrentSongData() : nullptr;
                if (!data) return;
                OpenPrompt(
                    info.prompt,
                    [info](std::string text, bool confirmed) {
                        // Looked up again because another song may have become current while the
                        // prompt was open. The pointer fetched when the row fired could be stale
                        // by now.
                        Game* g2 = Game::Get();
                        SongData* d = g2 ? g2->CurrentSongData() : nullptr;
                        // A cancelled prompt leaves both the field and the unsaved flag alone,
                        // while a confirmed empty text is stored like any other.
                        if (!confirmed || !d) return;
                        d->*info.field = text;
                        MarkUnsaved();
                    },
                    data->*info.field);
                // The menus close only once the prompt has been requested, which is why this row
                // passes false for closeFirst.
                SongEditorCloseMenus();
            },
            false);
    }
    // Passing false leaves the menus open, as the action does not close them either, so the
    // version can be toggled repeatedly.
    add(m_TrackInfoMenu.get(), "toggle game version BETA FEATURE TEST", KeyBinding{}, [this] { ToggleGameVersion(); },
        false);

    // Edit.
    makeMenu(m_EditMenu, "Edit");
    Menu* edit = m_EditMenu.get();
    // One shortcut covers both views: the mode at the time of the key press picks notes or
    // parameter nodes.
    add(edit, "Copy", SongEditorKey(K::C, false, true), [this] {
        if (ChannelView()) CopyNotes();
        else CopyParameters();
    });
    add(edit, "Copy Instruments", SongEditorKey(K::C, false, true, true), channel([this] { CopyInstruments(); }));
    // Not limited to the channel view, because Paste also takes parameter nodes and plain numbers
    // and looks at the mode itself.
    add(edit, "Paste", SongEditorKey(K::V, false, true), [this] { Paste(); });
    add(edit, "Select All", SongEditorKey(K::A, false, true), [this] {
        SelectAll();
        AnnounceCursor();
    });
    add(edit, "Insert Sample", SongEditorKey(K::Return), channel([this] { InsertSample(false); }));
    add(edit, "Insert Stop", SongEditorKey(K::Return, false, false, true), channel([this] { InsertSample(true); }));
    add(edit, "Move Sample Up", SongEditorKey(K::K, true, true), channel([this] { MoveSample(true); }));
    add(edit, "Move Sample Down", SongEditorKey(K::J, true, true), channel([this] { MoveSampleDown(); }));
    add(edit, "Delete Sample Under Cursor", SongEditorKey(K::Delete, true), channel([this] { DeleteSelection(); }));
    // The "Track Parameters" rows: the typed-value shortcuts, then the track lines.
    for (int i = 0; i < 16; ++i) {
        // A negative key marks an unbound value, which gets no row at all. As the constructor
        // binds only index 0, the loop adds just "Edit BPM".
        if (m_ParameterShortcuts[i].key < 0) continue;
        const std::string prompt = kValuePrompts[i];  // each row keeps its own copy
        auto command = std::make_unique<MenuCommand>();
        // Goes round the add helper, since these rows belong to m_ParameterMenu and are owned by
        // m_ParameterCommands. The action therefore has to close the menus itself.
        command->InitAndAdd(m_ParameterMenu.get(), std::string("Edit ") + kSongValueNames[i], "",
                            m_ParameterShortcuts[i], [this, i, prompt] {
                                OpenValuePrompt(i, prompt, prompt);
                                SongEditorCloseMenus();
                            });
        m_ParameterCommands.push_back(std::move(command));
    }
    {
        auto command = std::make_unique<MenuCommand>();
        // Nothing here closes the menus, unlike the rows made by add with its default.
        command->InitAndAdd(m_ParameterMenu.get(), "Toggle Track Lines", "", SongEditorKey(K::L, true, true),
                            [this] { ToggleTrackLines(); });
        m_ParameterCommands.push_back(std::move(command));
    }
    add(edit, "Toggle Camera X Position Follows Track Center", KeyBinding{}, [this] { ToggleCameraFollowsCenter(); });
    // The menus stay open for the two volume rows, so several steps of 0.05 can be taken in a row.
    add(edit, "Track Volume Up", SongEditorKey(K::Equal), [this] { AdjustTrackVolume(0.05f); }, false);
    add(edit, "Track Volume Down", SongEditorKey(K::Hyphen), [this] { AdjustTrackVolume(-0.05f); }, false);
    add(edit, "Mute Channel", SongEditorKey(K::M), [this] { MuteChannel(); });
    add(edit, "Mute Other Channels", SongEditorKey(K::M, false, true), [this] { MuteOtherChannels(); });
    add(edit, "Set End Of Track Position", SongEditorKey(K::E, false, true), [this] { SetEndOfTrackPosition(); });
    add(edit, "Clear End Of Track Position", KeyBinding{}, [this] { ClearEndOfTrackPosition(); });
    add(edit, "Undo", SongEditorKey(K::Z, false, true), [this] { UndoAndRefresh(); });
    add(edit, "Redo", SongEditorKey(K::Y, false, true), [this] { RedoAndRefresh(); });

    // Notes.
    makeMenu(m_NotesMenu, "Notes");
    Menu* notes = m_NotesMenu.get();
    add(notes, "Toggle Zig Zag Autogen", KeyBinding{}, channel([this] { ToggleZigZagAutogen(); }));
    add(notes, "Mirror Notes", SongEditorKey(K::R, false, true), channel([this] { MirrorNotes(); }));
    add(notes, "Toggle Active Zig Zags", SongEditorKey(K::Z, false, false, true), channel([this] { ToggleActiveZigZags(); }));
    add(notes, "Reverse Zig Zag Direction", SongEditorKey(K::R, true, true), channel([this] { ReverseZigZags(); }));
    add(notes, "Shift Notes Left", SongEditorKey(K::Left, false, true), channel([this] { ShiftNotes(true); }));
    add(notes, "Shift Notes Right", SongEditorKey(K::Right, false, true), channel([this] { ShiftNotes(false); }));
    add(notes, "Set Zig Zag Size", SongEditorKey(K::Z, true), channel([this] { PromptZigZagSize(); }));
    add(notes, "Increase Zig Zag Size", SongEditorKey(K::Right, false, false, true), channel([this] { AdjustZigZagSize(false); }));
    add(notes, "Decrease Zig Zag Size", SongEditorKey(K::Left, false, false, true), channel([this] { AdjustZigZagSize(true); }));
    add(notes, "Delete Selected Notes", SongEditorKey(K::Delete), channel([this] { DeleteSelectedNotes(); }));
    add(notes, "Refresh Difficulty Graph", SongEditorKey(K::D, false, true), [this] { RefreshDifficultyGraph(); });
    add(notes, "Toggle Zig Zag Start", SongEditorKey(K::Z), channel([this] { ToggleZigZagStart(); }));
    add(notes, "Set Note Height", SongEditorKey(K::H, true), channel([this] { PromptNoteHeight(); }));
    add(notes, "Remove Holds", KeyBinding{}, channel([this] { RemoveHolds(); }));
    add(notes, "Move Notes To Current Channel", SongEditorKey(K::M, true), channel([this] { MoveNotesToChannel(-1); }));

    // Instruments.
    makeMenu(m_InstrumentsMenu, "Instruments");
    Menu* instruments = m_InstrumentsMenu.get();
    add(instruments, "Refresh Instruments List", SongEditorKey(K::F5, false, true), [this] { RefreshInstrumentsList(); });
    add(instruments, "Increase Instrument Volume", SongEditorKey(K::Equal, false, true), channel([this] { AdjustInstrumentVolume(true); }));
    add(instruments, "Decrease Instrument Volume", SongEditorKey(K::Hyphen, false, true), channel([this] { AdjustInstrumentVolume(false); }));
    add(instruments, "Toggle Instrument Keysounds", SongEditorKey(K::K, false, true), channel([this] { ToggleInstrumentKeysounds(); }));
    add(instruments, "Adjust Sample Millisecond Offset Earlier", SongEditorKey(K::K, false, true, true),
        channel([this] { AdjustSampleOffset(-1); }));
    add(instruments, "Adjust Sample Millisecond Offset Later", SongEditorKey(K::J, false, true, true),
        channel([this] { AdjustSampleOffset(1); }));

    // Slices.
    makeMenu(m_SlicesMenu, "Slices");
    Menu* slices = m_SlicesMenu.get();
    // The cursor is read when the row fires, so the slice lands where the cursor is then and not
    // where it was when the menus were built.
    add(slices, "Toggle Slice", SongEditorKey(K::X), channel([this] { ToggleSlice(g_EditorCursor, false); }));
    add(slices, "Copy Slices", SongEditorKey(K::C, true, true), channel([this] { CopySlices(); }));
    add(slices, "Fill Slices", KeyBinding{}, channel([this] { FillSlices(); }));
    add(slices, "Delete Slices", KeyBinding{}, channel([this] { DeleteSlices(); }));
    const char* const autoSlices[2] = {"Auto Slice", "Auto Slice With Highpass (for percussion)"};
    for (int mode = 0; mode < 2; ++mode) {
        // The mode is captured by value and handed on to OnAutoSliceEntered, where it tells the
        // two rows apart. The stored sensitivity is read at each opening, so both rows offer the
        // same text.
        add(slices, autoSlices[mode], KeyBinding{}, channel([this, mode] {
                OpenPrompt(
                    "Sensitivity 1-10",
                    [this, mode](std::string text, bool confirmed) { OnAutoSliceEntered(text, confirmed, mode); },
                    s_AutoSliceSensitivity);
            }));
    }
    add(slices, "Snap Slices", KeyBinding{}, channel([this] { SnapSlices(); }));
}

// ---- Song values ----

void SongEditor::ToggleGameVersion() {
    Game* game = Game::Get();
    SongData* data = game ? game->CurrentSongData() : nullptr;
    if (!data) return;
    // Steps through 1 and 2: version 1 becomes 2, while 2 would become 3 and so returns to 1. A
    // stored 0 becomes 1.
    data->m_GameVersion = data->m_GameVersion + 1 > 2 ? 1 : data->m_GameVersion + 1;
    MarkUnsaved();
    const std::string text = "game version " + std::to_string(data->m_GameVersion);
    GetScreenChannel() << text;
    SongEditorSay(text);
}

void SongEditor::ToggleTrackLines() {
    Game* game = Game::Get();
    if (!game || !game->m_Track || !t_CurrentSong) return;
    auto& timeline = game->m_Track->m_TrackLines;
    // Starts from the value in force at the cursor, even if its node lies earlier, and cycles
    // through 0 to 3. A held 3 gives (3 + 1) % 4 = 0.
    const int next = (static_cast<int>(SongEditorHeldValue(timeline, g_EditorCursor)) + 1) % 4;
    timeline.SetValue(g_EditorCursor, static_cast<Track::TrackLines>(next), 0);
    MarkUnsaved();
    // The line models are built from the track's data, so they are rebuilt after the timeline has
    // changed, not before.
    game->BuildMagicLineModels(0);
    GetNarratedChannel() << "track lines " + std::to_string(next) + "\n";
}

void SongEditor::ToggleCameraFollowsCenter() {
    Game* game = Game::Get();
    if (!game || !game->m_Track || !t_CurrentSong) return;
    auto& timeline = game->m_Track->m_CameraXPositionFollowsTrackCenter.m_Timeline;
    // Read before SetValue, because the same value decides both what is written and what is
    // announced.
    const bool old = SongEditorHeldValue(timeline, g_EditorCursor);
    timeline.SetValue(g_EditorCursor, !old, 0);
    MarkUnsaved();
    // The message describes the new state: if the old value was true, the camera has just stopped
    // following.
    GetNarratedChannel() << (old ? "doesnt follow" : "follows");
}

void SongEditor::AdjustTrackVolume(float step) {
    Song* song = t_CurrentSong;
    if (!song) return;
    // The step is signed and added to the song's volume: 1 with a step of -0.05 becomes 0.95. The
    // announcement reads the stored result.
    song->m_Volume += step;
    MarkUnsaved();
    GetNarratedChannel() << "Track volume set to: " + SongEditorFloatText(song->m_Volume) + "\n";
}

void SongEditor::SetEndOfTrackPosition() {
    Game* game = Game::Get();
    SongData* data = game ? game->CurrentSongData() : nullptr;
    if (!data) return;
    // Takes the cursor alone; the anchor and any selected span play no part.
    data->m_EndOfTrackPosition = g_EditorCursor;
    MarkUnsaved();
    SongEditorSay("end of track set to " + g_EditorCursor.ToText() + "\n");
}

void SongEditor::ClearEndOfTrackPosition() {
    Game* game = Game::Get();
    SongData* data = game ? game->CurrentSongData() : nullptr;
    if (!data) return;
    // Clearing stores position zero, as there is no separate flag here, so an end set at zero
    // cannot be told from a cleared one.
    data->m_EndOfTrackPosition = Position(0.0f);
    MarkUnsaved();
    SongEditorSay("cleared end of track position\n");
}

void SongEditor::ToggleLimitZigZagConnectorLength() {
    Game* game = Game::Get();
    SongData* data = game ? game->CurrentSongData() : nullptr;
    if (!data) return;
    data->m_LimitZigZagConnectorLength = !data->m_LimitZigZagConnectorLength;
    MarkUnsaved();
    // The digit is the new state, so turning the limit on announces "limit1".
    GetNarratedChannel() << std::string("limit") + (data->m_LimitZigZagConnectorLength ? "1" : "0");
}

// The history step comes first because everything after it rebuilds from the restored data. The
// result of Undo is not examined, so the placement counter rises and the models are rebuilt even
// if the history was empty.
void SongEditor::UndoAndRefresh() {
    Undo();
    Game* game = Game::Get();
    if (game && game->m_WorldEditor) ++game->m_WorldEditor->m_PlacementGeneration;
    RefreshTrackIfNeeded();
    RebuildNoteModels();
    if (game) game->BuildMagicLineModels(0);
}

// Keeps the same order as UndoAndRefresh. The rebuild matters here because a command's Do may
// leave the models alone, as SliceEditCommand's does.
void SongEditor::RedoAndRefresh() {
    Redo();
    Game* game = Game::Get();
    if (game && game->m_WorldEditor) ++game->m_WorldEditor->m_PlacementGeneration;
    RefreshTrackIfNeeded();
    RebuildNoteModels();
    if (game) game->BuildMagicLineModels(0);
}

void SongEditor::RefreshInstrumentsList() {
    Song* song = t_CurrentSong;
    if (!song) return;
    // Held until the function ends, so the instrument list can neither be read half refreshed by
    // other holders of the lock nor change before its size is logged.
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    song->RefreshInstruments();
    Logger::Get() << "Refresh Instruments List: " << song->m_InstrumentList.size() << " instruments\n";
}
