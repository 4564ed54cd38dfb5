#pragma once
#include "song/Timeline.h"
#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/AtomicSharedPointer.h"
#include "core/RelaxedValue.h"
#include "graphics/Model.h"
#include "world/WorldObject.h"

#include "editors/Editor.h"
#include "song/EditableTimeline.h"

class Game;
class AskYesNo;
class BooleanItem;
class IntegerItem;
class Manipulator;
class Menu;
class MenuCommand;
class RenderText;
class Song;
class WorldObjectGroup;
class WorldObjectType;

// A set piece an environment sprinkles along the track, with its spacing and
// distances in track units.
struct AutopopulationEntry {
    WorldObjectType* SetPiece = nullptr;
    bool m_CheckTrackClearance = false;
    float MinSpacing = 150.0f;
    float MaxSpacing = 200.0f;
    float MinDistance = 40.0f;
    float MaxDistance = 60.0f;
};

// Places and keyframes scenery objects, and holds the world's state while a
// race runs: environment, skybox, world parameters, water and groups.
class WorldEditor : public Editor {
public:
    // Loads the game's set pieces, makes the built-in environments ("Simdeck"
    // current) and the editor's menus, and reads the user's snippets.
    WorldEditor();
    // Unloads every set piece.
    ~WorldEditor() override;

    bool Is3D() const override { return true; }
    // Lists the eight menus, shows the world parameters and reports duplicates.
    void Activate() override;
    void Deactivate() override;

    // Loading thread: the song or track file's "world" block (root is the whole
    // file). Type errors are thrown to the song loader, what was read staying.
    void LoadWorld(const nlohmann::json& root, Song* song);
    // The world block of the song file; any former content of `world` goes.
    void SaveWorld(nlohmann::json& world);
    // The last world block read stopped at an error: the world held is only
    // part of the file's, so the song is not saved over it.
    std::atomic<bool> m_WorldReadIncomplete{false};
    // Placed world objects of the loaded world.
    size_t WorldObjectCount() const;
    // A copy of the placed objects, taken under their lock.
    std::vector<std::shared_ptr<WorldObject>> WorldObjectsCopy() const;
    // Of groups with the same members the first in the list stays.
    void RemoveDuplicateGroups();
    // ---- Selection (main thread unless said) ----
    // Any thread: the selected object while it lives, else null. A caller keeps
    // the pointer while it uses the object, which the main thread may delete.
    std::shared_ptr<WorldObject> GetSelectedObject();
    // A live entry of the selection refers to it (false for null).
    bool IsObjectSelected(const WorldObject* object);
    // After every change of the selection: the parameter columns show the
    // selected object's timelines (none: the six world parameters), the gizmo
    // moves onto it, and the selected objects' poses are committed.
    void OnSelectionChanged();
    // Creates an object of type `index` at the track point of `at`'s beat
    // (identity rotation), appends it to the world and selects it alone. An
    // index outside g_SetPieceTypes makes nothing (logged) and gives null.
    std::shared_ptr<WorldObject> InsertObject(const Position& at, int index);
    // "Insert New Object": files an insert at the cursor of m_SetPieceIndex;
    // nothing is filed while the index names no set piece.
    void InsertNewObject();
    void SelectAll();
    void SelectAllOfSameType();
    // Cycles through the on-track objects whose span covers the cursor's beat,
    // ending with none selected after the last.
    void SelectOnTrackObjectUnderCursor();
    void ToggleUseTransform();
    // The selected objects' materials named like the selected object's current
    // one get the colour (not undoable; the song counts as changed).
    void ApplyColorToSelection(const glm::vec4& colour);
    // m_SelectedObject = object; the selection = that object alone (none: empty).
    void SelectOnly(const std::shared_ptr<WorldObject>& object);

    // ---- Groups and keyframes ----
    // The group whose members are exactly the selection (expired entries
    // count), or null.
    std::shared_ptr<WorldObjectGroup> FindSelectedGroup();
    // Every member of a non-empty group is selected.
    bool IsGroupSelected(const WorldObjectGroup& group);
    void GroupSelected();
    void AddSelectedToGroup();
    void UngroupSelected();
    // Position and orientation keys (or position only) at the cursor on every
    // selected object, as one undoable edit.
    void InsertKeyframe();
    void InsertPositionKeyframe();
    // Position and orientation keys between cursor and anchor, both included.
    void DeleteSelectedKeyframes();
    // Set by inserts: the next update rebuilds the material menus.
    bool m_RefreshMaterialMenu = false;
    // The editor bar's open drop-downs close before a menu command acts.
    void CloseBarMenus();

private:
    // The live selected objects join the group (members stay once).
    void JoinSelectionTo(WorldObjectGroup& group);
    void WriteKeyframes(const char* name, bool orientation);

public:
    // Whether two objects of one type (the later off the track) stand in the
    // same place; the first such pair found, reported once.
    bool FindDuplicateObjects();

    // The six world parameter timelines, column order, with the water switch.
    // The timeline-list lock (m_TimelinesMutex) guards them against the render
    // thread's evaluation.
    EditableFloatTimeline m_WorldBrightness;
    EditableFloatTimeline m_WorldSaturation;
    EditableFloatTimeline m_WorldContrast;
    EditableVec4Timeline m_WorldReplaceColor;
    EditableVec4Timeline m_WaterReplaceColor;
    // A song's world block sets it as the song loads (on the main or a loading
    // thread) while the render thread draws the water by it.
    RelaxedValue<bool> m_ShowWater = false;
    // The water's height along the song; the rigs test the track's height against it.
    EditableFloatTimeline m_WaterLevel;
    // Autopopulation runs for the loaded world.
    std::atomic<bool> m_DoAutopopulation{true};
    // Under m_TimelinesMutex, as the world block reader replaces them.
    std::vector<std::shared_ptr<WorldObjectGroup>> m_Groups;
    // The user's snippets by name: their contents as text.
    std::map<std::string, std::string> m_Snippets;
    // Index into g_SetPieceTypes of what "Insert New Object" inserts. These
    // three are the main thread's; the render thread draws the list by them.
    RelaxedValue<int> m_SetPieceIndex = 0;
    RelaxedValue<bool> m_SnapToGrid = false;
    // In window heights, never above 0.
    RelaxedValue<float> m_SetPieceListScroll = 0.0f;

    // The world's menus on the editor bar (listed while the editor is active)
    // and the floating material-slot menu.
    std::shared_ptr<Menu> m_EditWorldMenu;
    std::shared_ptr<Menu> m_GroupsMenu;
    std::shared_ptr<Menu> m_TrackObjectsMenu;
    std::shared_ptr<Menu> m_MaterialSlotMenu;
    std::shared_ptr<Menu> m_ColorMenu;
    std::shared_ptr<Menu> m_MaterialMenu;
    std::shared_ptr<Menu> m_EnvironmentMenu;
    std::shared_ptr<Menu> m_SkyboxMenu;
    std::shared_ptr<Menu> m_SnippetsMenu;
    // The eight menus of the bar in bar order.
    std::vector<Menu*> BarMenus() const;

    // First item of the Track Objects menu: checked while the current song
    // generates its track model; activation reads the song's setting.
    std::unique_ptr<BooleanItem> m_TrackModelAutogenerationItem;
    // Checked: asks first; unchecked: the song's generation goes off.
    void OnTrackModelAutogenerationItem(bool on);
    // The answer to the item's question: "YES" or "Y" turns the generation on.
    void ConfirmTrackModelAutogeneration(const std::string& text, bool confirmed);

    // ---- Menus ----
    // Rebuild the menus whose entries follow the world's state.
    void RebuildColorMenu();
    void RebuildMaterialMenus();
    void RebuildEnvironmentMenu();
    void RebuildSkyboxMenu();
    void RebuildSnippetsMenu();
    // Red, green, blue and alpha items of the Color menu (0..255, hexadecimal).
    std::unique_ptr<IntegerItem> m_ColorChannelItems[4];
    // Set by colour edits: the next update rebuilds the Color menu.
    bool m_RefreshColorMenu = false;
    // The channel items' colour: their values / 255.
    glm::vec4 ChannelColor() const;
    // The channel items take each component x 255, cut to a whole number
    // (callbacks not run).
    void SetChannelItems(const glm::vec4& colour);
    // "Go To Selected Object": cursor, anchor and playback to the selected
    // object's beat on the track (free objects: the nearest track point's).
    void GoToSelectedObject();
    // A change of the selected object's track properties, filed as one undo
    // step `name` unless refused: outside the view mode, while the song
    // generates its track model, without a selected object, by the flip guard
    // (`flipGuard`: not with useTransformWhileOnTrack) or by `change` returning
    // false. `change` takes the world-object lock for what it writes.
    bool EditTrackProperties(const std::string& name, bool flipGuard, const std::function<bool(WorldObject&)>& change);
    // The fixed rows of the menus, in menu order; they live as long as the
    // editor. The Color menu's are re-listed by each rebuild.
    std::vector<std::unique_ptr<MenuCommand>> m_EditWorldCommands;
    std::vector<std::unique_ptr<MenuCommand>> m_GroupsCommands;
    std::vector<std::unique_ptr<MenuCommand>> m_TrackObjectsCommands;
    std::vector<std::unique_ptr<MenuCommand>> m_ColorCommands;
    std::unique_ptr<MenuCommand> m_MaterialDefaultCommand;
    std::unique_ptr<MenuCommand> m_MaterialHiddenCommand;
    std::unique_ptr<MenuCommand> m_SkyboxDefaultCommand;
    // Rows made by the rebuilds; the next rebuild of their menu releases them.
    std::vector<std::shared_ptr<MenuCommand>> m_MaterialSlotItems;
    std::vector<std::shared_ptr<MenuCommand>> m_SavedColorItems;
    std::vector<std::unique_ptr<MenuCommand>> m_MaterialItems;
    std::vector<std::shared_ptr<MenuCommand>> m_EnvironmentItems;
    std::vector<std::shared_ptr<MenuCommand>> m_SkyboxItems;
    std::vector<std::shared_ptr<MenuCommand>> m_SnippetItems;

private:
    // The constructor's part: the fixed rows, the channel items and the first
    // Color, Environment and Skybox lists.
    void BuildMenuEntries();
    void BuildTrackObjectsMenu();
    void BuildColorMenuRows();
    // "Save Snippet": asks for the name, then saves the selection under it.
    void PromptSnippetName();
    // "Edit Color Hex Code"'s answer; text that is no colour changes nothing.
    void OnColorHexEntered(const std::string& text, bool confirmed);

public:

    // ---- Input and picking ----
    void HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt,
                      int64_t songTime) override;
    // Follows a gizmo drag with the selection, then the menus' rebuilds.
    void Update(int64_t songTime) override;
    // Alt+Up / Alt+Down: the parameter editor's keys, else the beats of the
    // objects on the track.
    bool JumpToNode(bool forward, const Modifiers& modifiers) override;
    // False while the mouse is over the set-piece list: the wheel scrolls it.
    bool WheelScrollsTime() const override;
    void OnPlayersReset() override;
    void OnSongStart() override;
    // The objects' rotation keys again from their Euler keys.
    void OnPlaybackStart() override;
    // Indices into the game's world objects whose boxes the line under a
    // window point meets, not behind the camera nor huge near it, nor more than
    // five times the smallest; farthest first.
    std::vector<int> PickObjectsUnderMouse(const math::Vec2& point);
    // The click selection: cycles through the groups and objects under the
    // point; with shift held it adds or removes one object.
    void SelectAtScreenPoint(const math::Vec2& point);
    // Object i stands farther from the view's eye than object j.
    bool CompareObjectsByCameraDistance(int i, int j);
    // The set-piece list's left edge in window pixels; input right of it is the list's.
    static float SetPieceListLeft(int width, int height);
    // The index into g_SetPieceTypes of listed row `row`; the last type for a
    // row past the list (or negative), -1 without types.
    static int SetPieceIndexAtRow(int row);
    // Set pieces the list shows: ShowInList, neither skybox nor material.
    static bool IsListedType(const WorldObjectType& type);

    // ---- Overlays (render thread) ----
    // The boxes of the hovered, selected and other objects, the labels, the
    // gizmo and the material-slot menu, in the 3-D pass.
    void DrawSelectionOverlay(int64_t songSamples);
    // The set-piece list, the gizmo's handles, the parameter panels, "Snap To
    // Grid" and the editor's prompts, in the 2-D pass.
    void DrawInterface(int64_t time);
    // The hover label for picked candidates: the one after the selected object
    // (else the first), its type's text and, when grouped, "in N group(s)".
    // Under the world-object lock; empty without candidates.
    std::string HoverLabelText(const std::vector<int>& candidates);
    // The list's row labels by index into g_SetPieceTypes, made as needed.
    std::vector<std::unique_ptr<RenderText>> m_SetPieceLabels;

    // ---- Clipboard and snippets ----
    // Copies the selection to the system clipboard, or (asSnippet) into the
    // snippet `name`, which is then saved.
    void CopySelection(const std::string& name, bool asSnippet);
    // Pastes `text` (fromSnippet) or the system clipboard's text at the cursor.
    void Paste(const std::string& text, bool fromSnippet);
    // Writes m_Snippets to saves/WorldSnippets.json.
    void SaveSnippets();
    // Asks whether to delete the snippet `name`.
    void AskDeleteSnippet(const std::string& name);
    // The snippets of a snippet file's text into `snippets`; a later name
    // replaces an earlier one, nameless or odd elements are skipped.
    static void ReadSnippetFile(const std::string& text, std::map<std::string, std::string>& snippets);

    // Confirms the deletion of a snippet.
    std::unique_ptr<AskYesNo> m_AskYesNo;
    // The object the gizmo sits on, and the selected objects in selection
    // order (entries expire with their objects). Both under m_SelectionMutex,
    // which the render thread takes too; where it meets the timeline-list
    // lock, that one is taken first.
    std::weak_ptr<WorldObject> m_SelectedObject;
    std::recursive_mutex m_SelectionMutex;
    std::vector<std::weak_ptr<WorldObject>> m_Selection;
    // Render thread only: the object under the mouse; none until picking comes.
    std::weak_ptr<WorldObject> m_HoveredObject;
    // The transform gizmo; a finished drag is handed to its commit callback.
    std::unique_ptr<Manipulator> m_Manipulator;

    // The world parameters at the last evaluated beat (render thread).
    float m_CurrentBrightness = 1.0f;
    float m_CurrentSaturation = 1.0f;
    float m_CurrentContrast = 1.0f;
    glm::vec4 m_CurrentWorldColor{0.0f};
    glm::vec4 m_BottomBlockerColor{0.0f};
    glm::vec4 m_TopBlockerColor{0.0f};
    // The race frame's water height (the rigs read it too) and colour.
    RelaxedValue<float> m_CurrentWaterLevel = 0.0f;
    glm::vec4 m_CurrentWaterColor{0.2f, 0.4f, 0.6f, 1.0f};

    // A skybox, light and fog, and the set pieces sprinkled along the track.
    // Shared by g_Environments and, while current, by the world editor.
    struct Environment {
        std::string Name;
        // Not owned; null for none.
        WorldObjectType* Skybox = nullptr;
        glm::vec3 LightColor{1.0f, 1.0f, 1.0f};
        glm::vec3 LightDirection{0.0f, 1.0f, 0.0f};
        glm::vec3 FogColors[4] = {glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(0.0f)};
        // Where each fog colour starts when read from a file; also the colour the
        // motion-blur buffer is cleared to.
        glm::vec3 m_BaseFogColor{0.2f, 0.2f, 0.2f};
        std::vector<AutopopulationEntry> Autopopulation;
        bool m_UseInRandomWorlds = true;
    };
    // The current environment (null: none). Menus replace it while the render
    // thread reads it.
    AtomicSharedPointer<Environment> m_Environment;
    // The set piece chosen as skybox (null: the environment's own); song
    // loading clears it when its type is unloaded.
    std::atomic<WorldObjectType*> m_SkyboxType{nullptr};
    // Render thread: the object standing for the skybox choice.
    std::shared_ptr<WorldObject> m_SkyboxObject;
    // Render thread (or any thread while none runs): makes m_SkyboxObject
    // follow the skybox choice, or the current environment's own skybox.
    void RefreshSkyboxObject();
    // The built-in environment behind the front-end screens.
    static std::shared_ptr<Environment> GetSimdeckEnvironment();

    // A world picked from a key (a new track's name): the same key gives the
    // same pick on every run with the same registries; either may be empty.
    struct RandomChoice {
        std::shared_ptr<Environment> m_Environment;
        WorldObjectType* m_Skybox = nullptr;
    };
    // Candidates are the environments used in random worlds (by name) and the
    // skyboxes used in autogeneration (in load order); with two or more the
    // draw is taken mod (count - 1), so the last is never picked.
    static RandomChoice ChooseRandomEnvironment(const std::string& key);
    // {"EnvironmentName", "skybox"} of the pick; null when nothing was picked.
    static nlohmann::json RandomWorldJson(const std::string& key);
    // Scatters the current environment's scenery along the song's track from a
    // fixed seed, so a track always gets the same scenery; the world's water
    // level and brightness are taken at beat 0 of the new world.
    void AutopopulateWorld(Song* song);

    // Render thread: a new skybox object, light and fog into the shaders, then
    // the cube maps again.
    void ApplyEnvironment();
    // Render thread: the world parameter timelines at a beat, under the
    // timeline-list lock that the world block reader refills them under.
    void EvaluateWorldParameters(float beat);
    // Render thread: the skybox centred on a position (none: the origin), with
    // the water blocker on the camera's side (or the top one when forced).
    void DrawSkybox(bool withBlockers, const glm::vec3* position, bool forceTopBlocker);

    // Raised by track edits, undo and redo, the world block reader and the
    // autogeneration switch: every on-track placement built under an older
    // value is stale. The render thread compares against it.
    std::atomic<int> m_PlacementGeneration{0};

    // The world's beat flash: the render thread writes it every race frame.
    std::atomic<float> m_BeatFlash{0.0f};
    // The water surface of worlds that show water.
    std::unique_ptr<Model> m_WaterModel;
    // Loads "Objects\\water.obj" into m_WaterModel, drawn with the game's water shader.
    void LoadWaterModel(Game& game);

    // The current environment's second cube map: used while the camera eye is
    // below the threshold height.
    bool m_UseSecondCubeMap = false;
    float m_CubeMapThreshold = 0.0f;
};

// Larger groups first: the order of candidate groups for a click.
bool CompareGroupsBySize(const std::shared_ptr<WorldObjectGroup>& a, const std::shared_ptr<WorldObjectGroup>& b);

// Tells the render thread to apply the world editor's current environment; does not wait.
void PostApplyEnvironmentEvent();

// Every loaded environment by name (byte order); one under an existing name
// replaces it. Environments are never unloaded. Under g_SetPiecesMutex.
extern std::map<std::string, std::shared_ptr<WorldEditor::Environment>> g_Environments;
