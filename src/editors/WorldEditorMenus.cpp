// The world editor's fixed menus: Edit World, Groups and Track Objects, and
// the commands behind their rows.
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "editors/worldcommands/DeleteObjectCommand.h"
#include "editors/worldcommands/EditSetPieceCommand.h"
#include "editors/worldcommands/RemoveDoublesCommand.h"
#include "library/SongData.h"
#include "platform/Clipboard.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/Menu.h"
#include "ui/MenuCommand.h"
#include "world/BookmarkedColors.h"
#include "world/SetPieces.h"
#include "world/VectorValues.h"
#include "world/WorldBlock.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"
#include "editors/EditorMenuKey.h"

namespace {

// For rows without a shortcut; -1 is SFML's code for an unknown key.
const KeyBinding kNoWorldMenuKey = EditorMenuKey(-1);

// The row is entered in the menu and owned by `rows`. That vector has to live as long as the menu
// lists the row, since menus are handed plain pointers.
void AddWorldMenuRow(std::vector<std::unique_ptr<MenuCommand>>& rows, Menu* menu, const char* label,
                     const KeyBinding& key, std::function<void()> action) {
    auto row = std::make_unique<MenuCommand>();
    row->InitAndAdd(menu, label, "", key, std::move(action));
    rows.push_back(std::move(row));
}

bool SongGeneratesTrackModel() {
    const Game* game = Game::Get();
    const SongData* data = game ? game->CurrentSongData() : nullptr;
    return data && data->m_TrackModelAutogen;
}

// The selected object's current material (its m_MaterialIndex), or null.
WorldObjectMaterial* CurrentMaterialOf(WorldObject* object) {
    // The pointer belongs to the object, so callers hold the object's shared pointer for as long
    // as they use it. An index outside the material list gives null, just as no object does.
    if (!object) return nullptr;
    const int k = object->m_MaterialIndex;
    if (k < 0 || static_cast<size_t>(k) >= object->m_Materials.size()) return nullptr;
    return object->m_Materials[static_cast<size_t>(k)].get();
}

void MarkWorldChanged() {
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
}

// A colour's label colour: each component x 255, at most 255, rounded.
uint32_t LabelColorOf(const glm::vec4& colour) {
    uint32_t rgba = 0;
    // Shifting by a byte per component puts red in the top byte and alpha in the lowest. The
    // colour (1, 0.5, 0, 1) gives 255, 128, 0 and 255, so 0xFF8000FF.
    for (int i = 0; i < 4; ++i) {
        const float v = std::clamp(colour[i] * 255.0f, 0.0f, 255.0f);
        // std::clamp lets a value that is not a number through, and rounding one to an integer has
        // no defined result, so it becomes 0.
        rgba = (rgba << 8) | static_cast<uint32_t>(std::lround(std::isnan(v) ? 0.0f : v));
    }
    return rgba;
}

std::string UpperCaseHex(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// One message: the channel makes a message of every value streamed into it.
std::string WithFlagDigit(const char* text, bool value) { return std::string(text) + (value ? "1" : "0"); }

}  // namespace

// Creates the fixed rows and then fills the menus that depend on loaded data. The colour rows must
// exist before RebuildColorMenu at the end, which clears the menu and lists them again in its own
// order.
void WorldEditor::BuildMenuEntries() {
    using K = sf::Keyboard;
    Menu* edit = m_EditWorldMenu.get();
    auto& e = m_EditWorldCommands;
    AddWorldMenuRow(e, edit, "Insert New Object", EditorMenuKey(K::Return), [this] { InsertNewObject(); });
    AddWorldMenuRow(e, edit, "Copy", EditorMenuKey(K::C, false, true), [this] {
        // The mode decides what is copied: objects in mode 0, parameters in mode 1. In other modes
        // the row just closes the menus.
        const int mode = m_EditorMode.load();
        if (mode == 0) CopySelection(std::string(), false);
        if (mode == 1) CopyParameters();
        CloseBarMenus();
    });
    AddWorldMenuRow(e, edit, "Paste", EditorMenuKey(K::V, false, true), [this] {
        Paste(std::string(), false);
        CloseBarMenus();
    });
    AddWorldMenuRow(e, edit, "Save Snippet", EditorMenuKey(K::C, true, true), [this] { PromptSnippetName(); });
    // Makes the action for one gizmo mode. The number is captured by value because the action runs
    // long after this method has returned. Outside mode 0 the menus close and the gizmo is left
    // alone.
    auto gizmoMode = [this](int mode) {
        return [this, mode] {
            CloseBarMenus();
            if (m_EditorMode.load() != 0) return;
            m_Manipulator->SetMode(mode);
            m_Manipulator->UpdateModeLabel();
        };
    };
    AddWorldMenuRow(e, edit, "Translate Mode", EditorMenuKey(K::G), gizmoMode(0));
    AddWorldMenuRow(e, edit, "Rotate Mode", EditorMenuKey(K::R), gizmoMode(1));
    AddWorldMenuRow(e, edit, "Reset Orientation", EditorMenuKey(K::O), [this] {
        CloseBarMenus();
        if (m_EditorMode.load() != 0) return;
        // The pose only: its keys stay, and nothing is filed.
        if (const std::shared_ptr<WorldObject> object = GetSelectedObject()) {
            // The drawing reads poses under this lock, so the rotation is not replaced halfway
            // through a read.
            std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
            object->m_Transform.rotation = math::IdentityQuat();
        }
    });
    AddWorldMenuRow(e, edit, "Delete Selected Object", EditorMenuKey(K::Delete), [this] {
        CloseBarMenus();
        if (m_EditorMode.load() != 0) return;
        bool any = false;
        {
            // The selection's lock covers the check alone and is released before the command runs.
            // Entries are weak pointers, so a selection that is not empty can still hold nothing
            // that is alive.
            std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
            any = std::any_of(m_Selection.begin(), m_Selection.end(), [](const auto& entry) { return !entry.expired(); });
        }
        // An empty deletion would still be an undo step and an unsaved change.
        if (any) ExecuteCommand(std::make_unique<DeleteObjectCommand>(this));
    });
    AddWorldMenuRow(e, edit, "Select All", EditorMenuKey(K::A, false, true), [this] { SelectAll(); });
    AddWorldMenuRow(e, edit, "Select All Of Same Type", EditorMenuKey(K::A, false, true, true),
                    [this] { SelectAllOfSameType(); });
    AddWorldMenuRow(e, edit, "Select None", EditorMenuKey(K::A, true, true), [this] {
        CloseBarMenus();
        SelectOnly(nullptr);
    });
    AddWorldMenuRow(e, edit, "Select On-Track Object Under Cursor", EditorMenuKey(K::A),
                    [this] { SelectOnTrackObjectUnderCursor(); });
    AddWorldMenuRow(e, edit, "Go To Selected Object", EditorMenuKey(K::Period), [this] { GoToSelectedObject(); });
    AddWorldMenuRow(e, edit, "Toggle Water", kNoWorldMenuKey, [this] {
        CloseBarMenus();
        m_ShowWater = !m_ShowWater;
        // Saved with the world, though not undoable.
        MarkWorldChanged();
        GetNarratedChannel() << (m_ShowWater ? "water on\n" : "water off\n");
    });
    AddWorldMenuRow(e, edit, "Toggle Snap To Grid", EditorMenuKey(K::S), [this] {
        CloseBarMenus();
        m_SnapToGrid = !m_SnapToGrid;
    });
    AddWorldMenuRow(e, edit, "Remove Duplicate Objects", kNoWorldMenuKey, [this] {
        CloseBarMenus();
        if (m_EditorMode.load() != 0) return;
        ExecuteCommand(std::make_unique<RemoveDoublesCommand>(this));
    });
    AddWorldMenuRow(e, edit, "Undo", EditorMenuKey(K::Z, false, true), [this] {
        Undo();
        // An undo can put back values that track placements were computed from. Moving the
        // generation on afterwards makes placements noted under the old number count as outdated;
        // redo does the same.
        m_PlacementGeneration.fetch_add(1);
        CloseBarMenus();
    });
    AddWorldMenuRow(e, edit, "Redo", EditorMenuKey(K::Y, false, true), [this] {
        Redo();
        m_PlacementGeneration.fetch_add(1);
        CloseBarMenus();
    });

    Menu* groups = m_GroupsMenu.get();
    // Wraps a plain method as a row's action that closes the menus first. The method pointer is
    // captured by value, so the action does not depend on this local.
    auto closed = [this](void (WorldEditor::*operation)()) {
        return [this, operation] {
            CloseBarMenus();
            (this->*operation)();
        };
    };
    AddWorldMenuRow(m_GroupsCommands, groups, "Group Selected Objects", EditorMenuKey(K::G, true, true),
                    closed(&WorldEditor::GroupSelected));
    AddWorldMenuRow(m_GroupsCommands, groups, "Add Objects To Group", kNoWorldMenuKey,
                    closed(&WorldEditor::AddSelectedToGroup));
    AddWorldMenuRow(m_GroupsCommands, groups, "Ungroup Selected Objects", EditorMenuKey(K::U, false, true),
                    closed(&WorldEditor::UngroupSelected));

    BuildTrackObjectsMenu();
    BuildColorMenuRows();
    // The fixed rows of the Material and Skybox menus, which their rebuilds list again.
    auto pickMaterial = [this](bool enabled) {
        // Both fixed rows drop the replacement model; they differ in whether the material is
        // drawn. "Default" enables it again after "Hidden", while "Hidden" turns it off. With no
        // current material the menus just close.
        return [this, enabled] {
            const std::shared_ptr<WorldObject> object = GetSelectedObject();
            if (WorldObjectMaterial* material = CurrentMaterialOf(object.get())) {
                std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
                material->m_MaterialModel = nullptr;
                material->Enabled = enabled;
                MarkWorldChanged();
            }
            CloseBarMenus();
        };
    };
    // These commands are members, not list entries, because RebuildMaterialMenus and
    // RebuildSkyboxMenu throw away the listed items but must be able to add these again.
    m_MaterialDefaultCommand = std::make_unique<MenuCommand>();
    m_MaterialDefaultCommand->InitAndAdd(m_MaterialMenu.get(), "Default", "", kNoWorldMenuKey, pickMaterial(true));
    m_MaterialHiddenCommand = std::make_unique<MenuCommand>();
    m_MaterialHiddenCommand->InitAndAdd(m_MaterialMenu.get(), "Hidden", "", kNoWorldMenuKey, pickMaterial(false));
    m_SkyboxDefaultCommand = std::make_unique<MenuCommand>();
    m_SkyboxDefaultCommand->InitAndAdd(m_SkyboxMenu.get(), "Environment Default", "", kNoWorldMenuKey, [this] {
        // A null type stands for the environment's own skybox. It is stored before the event is
        // posted, so the event's handler finds the new choice.
        m_SkyboxType.store(nullptr);
        PostApplyEnvironmentEvent();
        MarkWorldChanged();
        CloseBarMenus();
    });
    RebuildColorMenu();
    RebuildEnvironmentMenu();
    RebuildSkyboxMenu();
}

// The common path of the undoable track edits: check, remember the state before, change, remember
// the state after, file. True means that a step was filed, and callers use it to decide whether to
// announce a new value.
bool WorldEditor::EditTrackProperties(const std::string& name, bool flipGuard,
                                      const std::function<bool(WorldObject&)>& change) {
    if (m_EditorMode.load() != 0) return false;
    // With autogeneration on, the edit is refused with a message, before a command is made.
    if (SongGeneratesTrackModel()) {
        GetNarratedChannel() << "Track model autogeneration is enabled.";
        CloseBarMenus();
        return false;
    }
    const std::shared_ptr<WorldObject> object = GetSelectedObject();
    if (!object) return false;
    // Just the flip and mirror rows pass flipGuard; moves, repeats and attaching are allowed for
    // such objects.
    if (flipGuard && object->useTransformWhileOnTrack) {
        GetNarratedChannel() << "currently doesn't work with use transform while on track";
        return false;
    }
    // The command has to be made before the change, since it takes the earlier state from the
    // selection, and RecordAfter has to follow the change. If `change` returns false the command
    // is dropped unfiled, so such a callback must leave the object as it was.
    auto command = std::make_unique<EditSetPieceCommand>(this, name);
    if (!change(*object)) return false;
    command->RecordAfter();
    ExecuteCommand(std::move(command));
    return true;
}

void WorldEditor::BuildTrackObjectsMenu() {
    using K = sf::Keyboard;
    Menu* menu = m_TrackObjectsMenu.get();
    auto& rows = m_TrackObjectsCommands;
    // A plain write of the object's fields, under the lock the drawing reads them under.
    auto locked = [](const std::function<void(WorldObject&)>& write) {
        return [write](WorldObject& object) {
            std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
            write(object);
            return true;
        };
    };
    AddWorldMenuRow(rows, menu, "Toggle On Track", EditorMenuKey(K::T), [this] {
        // The step's name is picked from the state before the toggle: an object on the track gets
        // "detach from track".
        const std::shared_ptr<WorldObject> selected = GetSelectedObject();
        const char* name = selected && selected->onTrack ? "detach from track" : "attach to track";
        EditTrackProperties(name, false, [](WorldObject& object) {
            object.SetOnTrack(!object.onTrack);
            return true;
        });
        CloseBarMenus();
    });
    AddWorldMenuRow(rows, menu, "Toggle Use Transform While On Track", kNoWorldMenuKey,
                    [this] { ToggleUseTransform(); });
    // One table row per flag. The pointer to member lets a single loop body toggle all four.
    struct Flip {
        const char* label;
        KeyBinding key;
        const char* name;
        const char* message;
        bool WorldObject::*field;
    };
    const Flip flips[] = {
        {"Flip Horizontally", EditorMenuKey(K::F), "toggle horizontal flip", "horizontal flip ", &WorldObject::flipped},
        {"Flip Vertically", EditorMenuKey(K::F, false, true), "toggle vertical flip", "vertical flip ",
         &WorldObject::flippedVertically},
        {"Mirror Horizontally", EditorMenuKey(K::M), "toggle mirror", "horizontal mirror ", &WorldObject::mirrored},
        {"Mirror Vertically", EditorMenuKey(K::M, false, true), "toggle vertical mirror", "vertical mirror ",
         &WorldObject::mirroredVertically},
    };
    for (const Flip& flip : flips) {
        // The table is local to this method, so what the action needs is copied out of it. The
        // message pointers stay good because they point to string literals.
        const std::string name = flip.name;
        const char* message = flip.message;
        bool WorldObject::*field = flip.field;
        AddWorldMenuRow(rows, menu, flip.label, flip.key, [this, name, message, field, locked] {
            // Set inside the callback and read after it. The reference is good because
            // EditTrackProperties runs the callback before it returns; the value is announced just
            // when the edit was filed.
            bool now = false;
            const bool filed = EditTrackProperties(name, true, locked([field, &now](WorldObject& object) {
                                                       object.*field = !(object.*field);
                                                       now = object.*field;
                                                   }));
            if (filed) GetNarratedChannel() << WithFlagDigit(message, now);
            CloseBarMenus();
        });
    }
    // steps counts editor grid units, so the distance follows the grid setting: with a grid of 0.5
    // the normal rows move by 0.5 and the fine ones by 0.25.
    struct Move {
        const char* label;
        KeyBinding key;
        const char* name;
        float steps;
    };
    const Move moves[] = {
        {"Move Up Track", EditorMenuKey(K::J), "move up track", 1.0f},
        {"Move Down Track", EditorMenuKey(K::K), "move down track", -1.0f},
        {"Move Up Track Fine", EditorMenuKey(K::J, false, true), "move up track fine", 0.5f},
        {"Move Down Track Fine", EditorMenuKey(K::K, false, true), "move down track fine", -0.5f},
    };
    for (const Move& move : moves) {
        const std::string name = move.name;
        const float steps = move.steps;
        AddWorldMenuRow(rows, menu, move.label, move.key, [this, name, steps, locked] {
            EditTrackProperties(name, false, locked([steps](WorldObject& object) {
                                    object.trackPosition += steps * g_EditorGrid.value;
                                }));
            CloseBarMenus();
        });
    }
    AddWorldMenuRow(rows, menu, "Repeat Count Increase", EditorMenuKey(K::Equal), [this, locked] {
        EditTrackProperties("repeat count increase", false, locked([](WorldObject& object) {
                                // The limit is applied before adding 1, so the sum cannot
                                // overflow: at the maximum it goes one down and back up, and stays
                                // there.
                                object.repeat = std::min(object.repeat, kMaxWorldObjectRepeat - 1) + 1;
                            }));
        CloseBarMenus();
    });
    AddWorldMenuRow(rows, menu, "Repeat Count Decrease", EditorMenuKey(K::Hyphen), [this, locked] {
        // The decrease stops at 1.
        EditTrackProperties("repeat count decrease", false,
                            locked([](WorldObject& object) { object.repeat = std::max(object.repeat - 1, 1); }));
        CloseBarMenus();
    });
    AddWorldMenuRow(rows, menu, "Repeat Count To Cursor", EditorMenuKey(K::R, true), [this] {
        EditTrackProperties("set repeat count to cursor", false, [](WorldObject& object) {
            // Counts how many whole intervals fit between the object and the cursor. An object at
            // beat 8 with spacing 0.5 and the cursor at 11 gives 3 / 0.5 = 6.
            const double d = static_cast<double>(g_EditorCursor.value) - static_cast<double>(object.trackPosition);
            // Before the object (or no number at all): nothing is filed.
            if (!(d >= 0.0)) return false;
            const double interval = object.repeatBeatInterval;
            // Dividing by zero or by a negative spacing would give no usable count, and Repeat
            // Spacing Decrease can lead there. The negated test also catches a spacing that is not
            // a number.
            if (!(interval > 0.0)) {
                Logger::Get() << "world editor: repeat count to cursor needs a repeat spacing above 0, not "
                              << object.repeatBeatInterval << ": nothing changed\n";
                return false;
            }
            // Limited while still a double: a tiny spacing can give a quotient beyond int, and
            // converting that is undefined.
            const double count = std::min(std::trunc(d / interval), static_cast<double>(kMaxWorldObjectRepeat));
            std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
            object.repeat = static_cast<int>(count);
            return true;
        });
        CloseBarMenus();
    });
    // Makes the action of both spacing rows. `delta` is in beats and is added without rounding;
    // the new value is read back inside the callback, so the message shows what was stored.
    auto spacing = [this, locked](const char* name, float delta) {
        return [this, name, delta, locked] {
            float now = 0.0f;
            const bool filed = EditTrackProperties(name, false, locked([delta, &now](WorldObject& object) {
                                                       object.repeatBeatInterval += delta;
                                                       now = object.repeatBeatInterval;
                                                   }));
            if (filed) GetScreenChannel() << "repeat spacing: " + ToLogText(now);
            CloseBarMenus();
        };
    };
    AddWorldMenuRow(rows, menu, "Repeat Spacing Increase", EditorMenuKey(K::Equal, true),
                    spacing("repeat spacing increase", 0.25f));
    AddWorldMenuRow(rows, menu, "Repeat Spacing Decrease", EditorMenuKey(K::Hyphen, true),
                    spacing("repeat spacing decrease", -0.25f));
    AddWorldMenuRow(rows, menu, "Insert Position/Orientation Keyframe", EditorMenuKey(K::I), [this] {
        CloseBarMenus();
        InsertKeyframe();
    });
    AddWorldMenuRow(rows, menu, "Insert Position Keyframe", kNoWorldMenuKey, [this] {
        CloseBarMenus();
        InsertPositionKeyframe();
    });
    AddWorldMenuRow(rows, menu, "Delete Selected Keyframes", kNoWorldMenuKey, [this] {
        CloseBarMenus();
        DeleteSelectedKeyframes();
    });
}

void WorldEditor::GoToSelectedObject() {
    CloseBarMenus();
    const std::shared_ptr<WorldObject> object = GetSelectedObject();
    if (!object) return;
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    Position target;
    if (object->onTrack) {
        // An object on the track knows its own beat. One that stands free is looked up through the
        // track: the point nearest to its position, turned into a song position. Without a track
        // or a song the cursor stays where it is.
        target = Position(object->trackPosition);
    } else {
        const Track* track = game ? game->m_Track.get() : nullptr;
        if (!track || !song) return;
        const float param = track->FindNearestParam(object->m_Transform.position, 0.0f);
        target = Position(static_cast<float>(track->ParamToSongPosition(param, *song)));
    }
    g_EditorCursor = target;
    // The anchor moves along with the cursor, so no stretch is left between them.
    g_EditorAnchor = target;
    SnapCursorToGrid(false, false);
    // Seeks to the cursor after snapping, not to the raw target, so that the playback position and
    // the cursor agree.
    if (game && song) game->SeekSong(song->PositionToSamples(g_EditorCursor.value));
}

// Opens the name prompt and returns; the copying is done in the callback, once a name is
// confirmed. An empty name counts as cancelled. The menu is rebuilt after the copy so that the new
// snippet shows up.
void WorldEditor::PromptSnippetName() {
    CloseBarMenus();
    if (!m_ValuePrompt) return;
    m_ValuePrompt->Open(
        "SNIPPET NAME",
        [this](std::string name, bool confirmed) {
            if (!confirmed || name.empty()) return;
            CopySelection(name, true);
            RebuildSnippetsMenu();
        },
        std::string());
}

// ---- The rebuilt menus ----


glm::vec4 WorldEditor::ChannelColor() const {
    // Reads the colour back from the four channel rows, so it is limited to steps of 1/255: a red
    // of 128 gives about 0.502.
    glm::vec4 colour(0.0f);
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<float>(m_ColorChannelItems[i]->m_Value) / 255.0f;
    return colour;
}

void WorldEditor::SetChannelItems(const glm::vec4& colour) {
    for (int i = 0; i < 4; ++i) {
        const float v = colour[i] * 255.0f;
        // Truncated; what no byte can hold stays inside the items' range.
        const int byte = std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, 0.0f, 255.0f));
        m_ColorChannelItems[i]->SetValue(byte);
    }
}

void WorldEditor::BuildColorMenuRows() {
    Menu* menu = m_ColorMenu.get();
    auto row = [this, menu](const char* label, std::function<void()> action) {
        auto command = std::make_unique<MenuCommand>();
        command->InitAndAdd(menu, label, "", kNoWorldMenuKey, std::move(action));
        m_ColorCommands.push_back(std::move(command));
    };
    // The order of these calls matters: RebuildColorMenu places the first three commands above the
    // channels and the others below, so a row added here in front would push one across.
    row("Remove Custom Color", [this] {
        const std::shared_ptr<WorldObject> selected = GetSelectedObject();
        if (!CurrentMaterialOf(selected.get())) return;
        const size_t k = static_cast<size_t>(selected->m_MaterialIndex);
        // Objects of the same type share the meaning of slot k, so just those are cleared. They
        // are collected under the selection's lock, which ends before the world lock is taken.
        std::vector<std::shared_ptr<WorldObject>> objects;
        {
            std::lock_guard<std::recursive_mutex> lock(m_SelectionMutex);
            for (const auto& entry : m_Selection)
                if (auto object = entry.lock(); object && object->m_Type == selected->m_Type)
                    objects.push_back(std::move(object));
        }
        // The drawing reads the colours under the world-object lock.
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (const auto& object : objects)
            if (k < object->m_Materials.size()) object->m_Materials[k]->m_ColorTimeline.Clear();
        // Not undoable, but the world has changed: quitting asks first.
        MarkWorldChanged();
    });
    row("Edit Color Hex Code", [this] {
        if (!m_ValuePrompt) return;
        // The prompt starts with the channels' present colour in hex, ready to be changed or
        // copied.
        m_ValuePrompt->Open(
            "COLOR: ", [this](std::string text, bool confirmed) { OnColorHexEntered(text, confirmed); },
            ColorToHex(ChannelColor(), 1.0f));
    });
    row("Copy Color Hex Code", [this] { platform::SetClipboardText(ColorToHex(ChannelColor(), 1.0f)); });
    // The order matches the components of the colour vector: index i names the row, picks the item
    // and selects the component.
    static const char* const kChannels[4] = {"Red", "Green", "Blue", "Alpha"};
    for (int i = 0; i < 4; ++i) {
        IntegerItem& item = *m_ColorChannelItems[i];
        item.InitWithCallback(menu, kChannels[i], "", 0, 0, 255, [this, i](int value) {
            const std::shared_ptr<WorldObject> selected = GetSelectedObject();
            WorldObjectMaterial* material = CurrentMaterialOf(selected.get());
            if (!material) return;
            // The other three channels come from the material's timeline at the cursor, not from
            // the rows, so turning one channel leaves them as they are in the world.
            glm::vec4 colour = material->m_ColorTimeline.m_Timeline.ValueAt(g_EditorCursor);
            colour[i] = static_cast<float>(value) / 255.0f;
            ApplyColorToSelection(colour);
        });
        item.m_Step = 1;
        item.m_Hexadecimal = true;
        item.SetScaleMode(2);
        item.RefreshValueText();
    }
    row("Save Color", [this] {
        g_BookmarkedColors.push_back(ChannelColor());
        // The rebuild waits for Update, as this action is running inside a row of the very menu
        // that would be cleared.
        m_RefreshColorMenu = true;
    });
    row("Remove Saved Color", [this] {
        const glm::vec4 colour = ChannelColor();
        // An exact comparison of floats. It works for colours stored by "Save Color", since the
        // same channel bytes divided by 255 give the same values again. One match is removed per
        // use.
        const auto it = std::find(g_BookmarkedColors.begin(), g_BookmarkedColors.end(), colour);
        if (it != g_BookmarkedColors.end()) g_BookmarkedColors.erase(it);
        m_RefreshColorMenu = true;
    });
}

void WorldEditor::OnColorHexEntered(const std::string& text, bool confirmed) {
    if (!confirmed) return;
    glm::vec4 colour(0.0f);
    try {
        // HexToColor throws on text it cannot read. The text goes to the log, a short message to
        // the user, and neither the rows nor the objects are touched.
        colour = HexToColor(text, 1.0f);
    } catch (const std::exception& error) {
        Logger::Get() << "world editor: colour \"" << text << "\" is no hex code (" << error.what() << ")\n";
        GetNarratedChannel() << "invalid value";
        return;
    }
    // A pair the reader takes for a signed number ("-1") gives no colour component.
    colour = glm::clamp(colour, glm::vec4(0.0f), glm::vec4(1.0f));
    // The rows are set to the same limited colour that goes to the selection, so the menu shows
    // what was applied.
    SetChannelItems(colour);
    ApplyColorToSelection(colour);
}

void WorldEditor::RebuildColorMenu() {
    Menu* menu = m_ColorMenu.get();
    if (!menu) return;
    // The menu is emptied first, because it refers to the items by plain pointer and they are
    // freed on the next line. The other rebuilds keep the same order.
    menu->Clear();
    m_SavedColorItems.clear();
    // Three commands, the four channels, two commands, then the saved colours.
    for (size_t i = 0; i < 3 && i < m_ColorCommands.size(); ++i) menu->AddItem(m_ColorCommands[i].get());
    for (auto& item : m_ColorChannelItems) menu->AddItem(item.get());
    for (size_t i = 3; i < m_ColorCommands.size(); ++i) menu->AddItem(m_ColorCommands[i].get());
    for (const glm::vec4& colour : g_BookmarkedColors) {
        auto item = std::make_shared<MenuCommand>();
        // The action holds a copy of the colour, so it stays right when g_BookmarkedColors grows,
        // shrinks or moves its elements.
        item->InitAndAdd(menu, UpperCaseHex(ColorToHex(colour, 1.0f)), "", kNoWorldMenuKey, [this, colour] {
            ApplyColorToSelection(colour);
            SetChannelItems(colour);
        });
        item->SetScaleMode(2);
        // The row is drawn in the colour it stands for.
        item->SetColor(LabelColorOf(colour));
        m_SavedColorItems.push_back(std::move(item));
    }
}

// Fills two menus: the selected object's material slots, and the materials that can be put into
// the current slot. In between, the colour channels are set to the current material's colour at
// the cursor.
void WorldEditor::RebuildMaterialMenus() {
    const std::shared_ptr<WorldObject> selected = GetSelectedObject();
    if (m_MaterialSlotMenu) {
        m_MaterialSlotMenu->Clear();
        m_MaterialSlotItems.clear();
        if (selected && selected->m_Type) {
            // Slot i of the type's models corresponds to m_MaterialIndex i of the object, so the
            // loop index serves as the label's mark and as the value stored on a click.
            const auto& entries = selected->m_Type->m_SetPieceModels;
            for (size_t i = 0; i < entries.size(); ++i) {
                std::string label = entries[i].name;
                if (static_cast<int>(i) == selected->m_MaterialIndex) label += " *SELECTED*";
                auto item = std::make_shared<MenuCommand>();
                const int index = static_cast<int>(i);
                item->InitAndAdd(m_MaterialSlotMenu.get(), label, "", kNoWorldMenuKey, [this, index] {
                    if (const std::shared_ptr<WorldObject> object = GetSelectedObject()) {
                        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
                        // Changes which slot the material and colour commands work on, not how the
                        // object looks, so the world is not marked as changed.
                        object->m_MaterialIndex = index;
                    }
                    // Rebuilt by the next update, not under this row's own input.
                    m_RefreshMaterialMenu = true;
                    CloseBarMenus();
                });
                m_MaterialSlotItems.push_back(std::move(item));
            }
        }
        // Shown while it lists something.
        m_MaterialSlotMenu->m_Enabled = !m_MaterialSlotItems.empty();
    }
    // The pointer is null when nothing is selected or the index has no material; the channels then
    // keep their last values.
    if (const WorldObjectMaterial* material = CurrentMaterialOf(selected.get()))
        SetChannelItems(material->m_ColorTimeline.m_Timeline.ValueAt(g_EditorCursor));

    Menu* menu = m_MaterialMenu.get();
    if (!menu) return;
    menu->Clear();
    m_MaterialItems.clear();
    if (m_MaterialDefaultCommand) menu->AddItem(m_MaterialDefaultCommand.get());
    if (m_MaterialHiddenCommand) menu->AddItem(m_MaterialHiddenCommand.get());
    // Held over the whole loop, so a load cannot change the type list while it is being read. The
    // actions below take the lock again when they run.
    std::lock_guard<std::recursive_mutex> registry(g_SetPiecesMutex);
    for (const auto& type : g_MaterialSetPieceTypes) {
        auto item = std::make_unique<MenuCommand>();
        // A song load may unload the type before the next rebuild: looked up again when chosen.
        const std::weak_ptr<WorldObjectType> weak = type;
        item->InitAndAdd(menu, type->Name, "", kNoWorldMenuKey, [this, weak] {
            const std::shared_ptr<WorldObject> object = GetSelectedObject();
            WorldObjectMaterial* material = CurrentMaterialOf(object.get());
            std::lock_guard<std::recursive_mutex> registry(g_SetPiecesMutex);
            const std::shared_ptr<WorldObjectType> source = weak.lock();
            // A type can still be alive through other owners after it has left the list, so being
            // alive is not enough: it must still be listed as well.
            const bool listed = source && std::find(g_MaterialSetPieceTypes.begin(), g_MaterialSetPieceTypes.end(),
                                                    source) != g_MaterialSetPieceTypes.end();
            if (material && listed) {
                // The registry's lock is already held here, which sets the order: registry first,
                // then world objects. Taking them the other way round elsewhere could deadlock.
                std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
                // The material takes over the type's first model. A type without models leaves
                // null, which is what "Default" stores too.
                material->m_MaterialModel = source->m_Models.empty() ? nullptr : source->m_Models.front();
                material->Enabled = true;
                // Only the beat flash: a material record has no other flash.
                if (!source->m_SetPieceModels.empty()) material->BeatFlash = source->m_SetPieceModels.front().material.BeatFlash;
                MarkWorldChanged();
            }
            CloseBarMenus();
        });
        item->SetScaleMode(2);
        m_MaterialItems.push_back(std::move(item));
    }
}

void WorldEditor::RebuildEnvironmentMenu() {
    Menu* menu = m_EnvironmentMenu.get();
    if (!menu) return;
    menu->Clear();
    m_EnvironmentItems.clear();
    std::lock_guard<std::recursive_mutex> registry(g_SetPiecesMutex);
    for (const auto& [key, environment] : g_Environments) {
        auto item = std::make_shared<MenuCommand>();
        // The action keeps the map's key, while the label shows the environment's own Name. The
        // two can differ, and the lookup on a click needs the key. An entry without an environment
        // is labelled with its key.
        const std::string name = key;
        item->InitAndAdd(menu, environment ? environment->Name : key, "", kNoWorldMenuKey, [this, name] {
            std::shared_ptr<Environment> chosen;
            {
                // By name again: a track's set pieces may have replaced it meanwhile.
                std::lock_guard<std::recursive_mutex> again(g_SetPiecesMutex);
                const auto it = g_Environments.find(name);
                if (it != g_Environments.end()) chosen = it->second;
            }
            // If the name has gone from the map, the current environment stays and nothing is
            // marked as changed.
            if (chosen) {
                m_Environment.store(chosen);
                PostApplyEnvironmentEvent();
                MarkWorldChanged();
            }
            CloseBarMenus();
        });
        m_EnvironmentItems.push_back(std::move(item));
    }
}

void WorldEditor::RebuildSkyboxMenu() {
    Menu* menu = m_SkyboxMenu.get();
    if (!menu) return;
    menu->Clear();
    m_SkyboxItems.clear();
    if (m_SkyboxDefaultCommand) menu->AddItem(m_SkyboxDefaultCommand.get());
    std::lock_guard<std::recursive_mutex> registry(g_SetPiecesMutex);
    for (const auto& type : g_SetPieceTypes) {
        // Lists the skyboxes meant for choosing; the two water blocker kinds are left out even
        // when they are flagged as skyboxes.
        if (!type->IsSkybox || !type->ShowInList || type->IsSkyboxWaterBlockerTop || type->IsSkyboxWaterBlockerBottom)
            continue;
        auto item = std::make_shared<MenuCommand>();
        // The label shows Text, but the search on a click goes by Name, so the name is what the
        // action keeps.
        const std::string name = type->Name;
        item->InitAndAdd(menu, type->Text, "", kNoWorldMenuKey, [this, name] {
            // The game's own type of that name: a track's skybox is not kept past its song.
            m_SkyboxType.store(FindWorldObjectType(name, ""));
            PostApplyEnvironmentEvent();
            MarkWorldChanged();
            CloseBarMenus();
        });
        m_SkyboxItems.push_back(std::move(item));
    }
}

void WorldEditor::RebuildSnippetsMenu() {
    Menu* menu = m_SnippetsMenu.get();
    if (!menu) return;
    menu->Clear();
    m_SnippetItems.clear();
    for (const auto& [name, contents] : m_Snippets) {
        auto item = std::make_shared<MenuCommand>();
        // A copy for the two actions below, which outlive this loop and the map entry it refers
        // to.
        const std::string bound = name;
        item->InitAndAdd(menu, name, "", kNoWorldMenuKey, [this, bound] {
            CloseBarMenus();
            // Looked up at the time of the click, as the snippet may have been deleted or changed
            // since the menu was built. A missing one pastes nothing.
            const auto it = m_Snippets.find(bound);
            if (it == m_Snippets.end()) return;
            // A copy: the paste may change the snippets.
            const std::string text = it->second;
            Paste(text, true);
        });
        // Receives keys other than the row's own. Delete asks about the snippet under this row
        // instead of removing it at once; other keys are ignored.
        item->m_OtherKeyHandler = [this, bound](int key) {
            if (key != sf::Keyboard::Delete) return;
            CloseBarMenus();
            AskDeleteSnippet(bound);
        };
        m_SnippetItems.push_back(std::move(item));
    }
}
