/*
 * Sets up the world editor and gives a song's world its look. The constructor loads the set
 * pieces, then registers the built-in environments that refer to them, then creates the menus,
 * which are shown only while the editor is active. ApplyEnvironment passes light and fog to the
 * shaders, EvaluateWorldParameters works out the values for a beat, DrawSkybox reads the water
 * level from them, and AutopopulateWorld scatters scenery along the track. g_SetPiecesMutex guards
 * the shared registries, m_TimelinesMutex the world timelines and the game's m_WorldObjectsMutex
 * the placed objects.
 */
#include "editors/WorldEditor.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <mutex>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/Manipulator.h"
#include "editors/worldcommands/TransformObjectCommand.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "ui/AskYesNo.h"
#include "ui/BooleanItem.h"
#include "ui/GetTextFromUser.h"
#include "ui/IntegerItem.h"
#include "ui/FloatingMenu.h"
#include "ui/Menu.h"
#include "ui/MenuBar.h"
#include "ui/MenuCommand.h"
#include "world/BookmarkedColors.h"
#include "platform/Random.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectType.h"
#include "graphics/RenderText.h"
#include "graphics/Shader.h"
#include "world/WorldObjectMaterial.h"
#include "song/Track.h"
#include "song/Song.h"

namespace {

// Turns channels of 0 to 255 into 0 to 1, so 51 becomes 0.2.
glm::vec3 Bytes(float r, float g, float b) { return glm::vec3(r, g, b) / 255.0f; }

KeyBinding Key(int key, bool alt) {
    KeyBinding binding;
    binding.key = key;
    binding.alt = alt;
    return binding;
}

// One row of the table below, which the constructor copies into an Environment. An empty skybox
// name leaves the environment without a skybox type, and random becomes m_UseInRandomWorlds.
struct BuiltInEnvironment {
    const char* name;
    const char* skybox;
    glm::vec3 light;
    glm::vec3 direction;
    glm::vec3 baseFog;
    glm::vec3 fog[4];
    bool random;
};

const glm::vec3 kDefaultBaseFog(0.2f, 0.2f, 0.2f);
// Simdeck and Dark share these four colours.
const glm::vec3 kSimdeckFog[4] = {Bytes(46, 43, 43), Bytes(75, 86, 86), Bytes(172, 182, 170), Bytes(29, 45, 51)};

std::vector<BuiltInEnvironment> BuiltInEnvironments() {
    // Directions need not have unit length here, as Velmora's does not: ApplyEnvironment
    // normalizes them before they reach the shaders.
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    return {
        {"Velmora", "Velmora Skybox", {1.0f, 1.0f, 0.8f}, {-0.2f, 0.5f, 1.0f}, Bytes(84, 63, 57),
         {glm::vec3(0.4f, 0.4f, 0.5f), Bytes(119, 100, 114), Bytes(132, 97, 93), glm::vec3(0.2f)}, true},
        {"Zuzeredorir", "Zuzeredorir Skybox", {0.8f, 1.0f, 1.0f}, up, Bytes(156, 170, 169),
         {Bytes(154, 180, 197), Bytes(108, 149, 203), Bytes(143, 159, 171), Bytes(108, 86, 74)}, true},
        {"Zuduze", "Zuduze Skybox", {0.7f, 1.0f, 0.8f}, up, Bytes(107, 90, 90),
         {Bytes(33, 44, 76), Bytes(80, 72, 76), Bytes(80, 72, 76), Bytes(24, 24, 34)}, true},
        {"KOLU", "KOLU Skybox", {1.0f, 0.7f, 0.8f}, up, kDefaultBaseFog,
         {Bytes(46, 43, 43), Bytes(66, 62, 63), Bytes(41, 72, 77), Bytes(21, 15, 18)}, true},
        {"Simdeck", "Simdeck Skybox", glm::vec3(1.0f), up, kDefaultBaseFog,
         {kSimdeckFog[0], kSimdeckFog[1], kSimdeckFog[2], kSimdeckFog[3]}, false},
        {"Dark", "", glm::vec3(1.0f), up, kDefaultBaseFog,
         {kSimdeckFog[0], kSimdeckFog[1], kSimdeckFog[2], kSimdeckFog[3]}, false},
    };
}

// Scenery sprinkled along the track: clouds, then the environment's own buildings.
std::vector<AutopopulationEntry> BuiltInAutopopulation(const std::string& environment) {
    // The order of the entries counts. AutopopulateWorld walks this list with one seeded random
    // sequence, so adding, removing or moving an entry changes where the ones after it are placed.
    std::vector<AutopopulationEntry> list;
    auto add = [&](const std::vector<std::string>& names, bool clearance, float minSpacing, float maxSpacing,
                   float minDistance, float maxDistance) {
        for (const std::string& name : names) {
            AutopopulationEntry entry;
            // An entry whose type is null stays in the list; AutopopulateWorld logs and skips it.
            entry.SetPiece = FindWorldObjectType(name, "");
            entry.m_CheckTrackClearance = clearance;
            entry.MinSpacing = minSpacing;
            entry.MaxSpacing = maxSpacing;
            entry.MinDistance = minDistance;
            entry.MaxDistance = maxDistance;
            list.push_back(entry);
        }
    };
    // These two get no scenery at all, not even the clouds.
    if (environment == "Simdeck" || environment == "Dark") return list;
    // Clouds skip the clearance test and so may come near another stretch of the track. They stand
    // 40 to 60 units from the track, one about every 150 to 200 units for each of the three types.
    add({"Velmora Cloud 1", "Velmora Cloud 2", "Velmora Cloud 3"}, false, 150, 200, 40, 60);
    const std::vector<std::string> distant = {"Velmora Skyscraper 2", "Velmora Distant Building 1",
                                              "Velmora Distant Building 2", "Velmora Distant Building 3",
                                              "Velmora Distant Building 4"};
    // Zuduze and KOLU use Building 3 as distant scenery. Velmora already places it in its nearer
    // ring, so it takes the plain list.
    std::vector<std::string> withBuilding3 = distant;
    withBuilding3.insert(withBuilding3.begin(), "Velmora Building 3");
    if (environment == "Velmora") {
        add({"Velmora Building 1", "Velmora Building 2", "Velmora Building 3"}, true, 800, 1000, 400, 700);
        add(distant, true, 800, 1000, 600, 800);
    } else if (environment == "Zuzeredorir") {
        add({"Zuzeredorir Low Poly 1", "Zuzeredorir Low Poly 2", "Zuzeredorir Low Poly 3", "Zuzeredorir Low Poly 4",
             "Zuzeredorir Low Poly 5"},
            true, 1000, 1500, 300, 600);
        add(distant, true, 1000, 1500, 1000, 1500);
    } else if (environment == "Zuduze") {
        add({"Zuduze Low Poly 1", "Zuduze Low Poly 2", "Zuduze Low Poly 3"}, true, 800, 1000, 300, 600);
        add(withBuilding3, true, 800, 1000, 800, 1200);
    } else if (environment == "KOLU") {
        add({"KOLU Building 1"}, true, 800, 1000, 300, 600);
        add(withBuilding3, true, 800, 1000, 800, 1200);
    }
    return list;
}

// The game's own set pieces; a file that does not parse leaves the built-ins
// without their pieces.
void LoadGameSetPieces() {
    try {
        // An exception that got past the catch would abort the WorldEditor constructor, which
        // calls this.
        LoadSetPiecesJson("Objects\\SetPieces.json", "");
    } catch (const std::exception& error) {
        Logger::Get() << "failed to load setpieces.json\n" << error.what() << "\n";
        GetScreenChannel() << "failed to load setpieces.json\n" << error.what() << "\n";
    }
}

}  // namespace

WorldEditor::WorldEditor() {
    m_AskYesNo = std::make_unique<AskYesNo>();
    m_TrackModelAutogenerationItem = std::make_unique<BooleanItem>();
    for (auto& item : m_ColorChannelItems) item = std::make_unique<IntegerItem>();
    m_Manipulator = std::make_unique<Manipulator>();
    m_WorldBrightness = EditableFloatTimeline("WorldBrightness", "World Brightness", 1.0f, 0.0f, 0.1f);
    m_WorldSaturation = EditableFloatTimeline("WorldSaturation", "World Saturation", 1.0f, 0.0f, 0.1f);
    m_WorldContrast = EditableFloatTimeline("WorldContrast", "World Contrast", 1.0f, 0.0f, 0.1f);
    const glm::vec4 colourStep(0.1f, 0.1f, 0.1f, 0.0f);
    m_WorldReplaceColor =
        EditableVec4Timeline("WorldReplaceColor", "World Color Override", glm::vec4(0.0f), glm::vec4(1.0f), colourStep);
    m_WaterReplaceColor =
        EditableVec4Timeline("WaterReplaceColor", "Water Color Override", glm::vec4(0.0f), glm::vec4(1.0f), colourStep);
    m_WaterLevel = EditableFloatTimeline("WaterLevel", "Water Level", 0.0f, 0.0f, 5.0f);
    g_BookmarkedColors = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1), glm::vec4(1, 1, 1, 1),
                          glm::vec4(0, 0, 0, 1)};

    // The set pieces come first, because the environments below look up their skyboxes and scenery
    // by name.
    LoadGameSetPieces();
    {
        // Held over the whole loop, so another thread taking the lock sees either none or all of
        // the built-in environments added.
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        for (const BuiltInEnvironment& built : BuiltInEnvironments()) {
            auto environment = std::make_shared<Environment>();
            environment->Name = built.name;
            environment->Skybox = *built.skybox ? FindWorldObjectType(built.skybox, "") : nullptr;
            environment->LightColor = built.light;
            environment->LightDirection = built.direction;
            environment->m_BaseFogColor = built.baseFog;
            for (int i = 0; i < 4; ++i) environment->FogColors[i] = built.fog[i];
            environment->Autopopulation = BuiltInAutopopulation(built.name);
            environment->m_UseInRandomWorlds = built.random;
            // An environment already registered under the same name is replaced.
            g_Environments[built.name] = std::move(environment);
        }
    }
    // Simdeck is the starting environment, so this has to follow the loop that registers it.
    m_Environment.store(GetSimdeckEnvironment());

    // The menus are shells until their entries come; each stays off the bar
    // until the editor is active.
    Game* game = Game::Get();
    MenuBar* bar = game ? game->m_EditorMenuBar.get() : nullptr;
    // Without a menu bar the menus are still created, so the rest of the editor can use them
    // without testing for null.
    auto barMenu = [bar](std::shared_ptr<Menu>& menu, const char* name, const KeyBinding& key) {
        menu = MakeMenu(0.018f, 2);
        if (bar) bar->AddMenu(menu, name, key);
        RelaxedStore(menu->m_EntryAvailable, false);
    };
    barMenu(m_EditWorldMenu, "Edit World", Key(-1, false));
    barMenu(m_GroupsMenu, "Groups", Key(sf::Keyboard::G, true));
    barMenu(m_TrackObjectsMenu, "Track Objects", Key(-1, false));
    // The item takes a plain pointer to its menu, so the Track Objects menu has to exist by now.
    m_TrackModelAutogenerationItem->Init(m_TrackObjectsMenu.get(), "Track Model Autogeneration", "", false,
                                         [this](bool on) { OnTrackModelAutogenerationItem(on); });
    // This menu floats and is not on the bar, so BarMenus leaves it out and the destructor clears
    // it separately.
    m_MaterialSlotMenu = MakeFloatingMenu(0.018f, 2);
    barMenu(m_ColorMenu, "Color", Key(-1, false));
    barMenu(m_MaterialMenu, "Material", Key(-1, false));
    barMenu(m_EnvironmentMenu, "Environment", Key(-1, false));
    barMenu(m_SkyboxMenu, "Skybox", Key(-1, false));
    // A finished drag of the selected objects is one undoable move.
    m_Manipulator->SetCommitCallback([this](const Transform&, const Transform&) {
        static const char* const kNames[] = {"translate", "rotate", "scale"};
        if (!GetSelectedObject()) return;
        // The mode picks one of the three names, so it is held within 0 to 2.
        const int mode = std::clamp(m_Manipulator->Mode(), 0, 2);
        ExecuteCommand(std::make_unique<TransformObjectCommand>(this, kNames[mode]));
    });
    barMenu(m_SnippetsMenu, "Snippets", Key(sf::Keyboard::S, true));
    BuildMenuEntries();

    m_Snippets.clear();
    std::vector<uint8_t> bytes;
    // Without a readable file the library simply stays empty.
    if (FileSystem::ReadFile("saves\\WorldSnippets.json", bytes))
        ReadSnippetFile(std::string(bytes.begin(), bytes.end()), m_Snippets);
}

WorldEditor::~WorldEditor() {
    UnloadSetPieces(false, "");
    // A group and its members hold each other: break each link, or neither
    // would ever be freed.
    std::vector<std::shared_ptr<WorldObjectGroup>> groups;
    {
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        // The list is taken out under the lock and the links are broken after it is released, so
        // m_TimelinesMutex is not held while the groups let go of their objects.
        groups.swap(m_Groups);
    }
    for (const auto& group : groups) group->RemoveAllObjects();
    // The bar keeps the menus: they must not stay listed past the editor.
    for (Menu* menu : BarMenus()) {
        RelaxedStore(menu->m_EntryAvailable, false);
        menu->Clear();
    }
    m_MaterialSlotMenu->Clear();
}

std::vector<Menu*> WorldEditor::BarMenus() const {
    // Activate, Deactivate and the destructor go through this list. A menu added to the bar but
    // not here would never be shown. The pointers are borrowed; the editor's members share
    // ownership of the menus.
    return {m_EditWorldMenu.get(), m_GroupsMenu.get(), m_TrackObjectsMenu.get(), m_ColorMenu.get(),
            m_MaterialMenu.get(),  m_SkyboxMenu.get(), m_EnvironmentMenu.get(),  m_SnippetsMenu.get()};
}

void WorldEditor::Activate() {
    Editor::Activate();
    for (Menu* menu : BarMenus()) RelaxedStore(menu->m_EntryAvailable, true);
    // These menus are filled anew on each activation, so they show what the registries and the
    // snippet library hold at that moment.
    RebuildSkyboxMenu();
    RebuildEnvironmentMenu();
    RebuildColorMenu();
    RebuildSnippetsMenu();
    {
        const Game* game = Game::Get();
        const SongData* song = game ? game->CurrentSongData() : nullptr;
        // The item follows the current song's flag and shows off when there is no song.
        m_TrackModelAutogenerationItem->SetValue(song && song->m_TrackModelAutogen);
    }
    OnSelectionChanged();
    if (FindDuplicateObjects()) GetNarratedChannel() << "duplicate objects found\n";
}

void WorldEditor::Deactivate() {
    Editor::Deactivate();
    // The menus are only hidden; their entries stay.
    for (Menu* menu : BarMenus()) RelaxedStore(menu->m_EntryAvailable, false);
}

void WorldEditor::OnTrackModelAutogenerationItem(bool on) {
    // The two directions differ: turning it off takes effect at once, while turning it on only
    // opens a question, and the song changes in ConfirmTrackModelAutogeneration.
    Game* game = Game::Get();
    if (game && game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
    m_PlacementGeneration.fetch_add(1);
    if (on) {
        // Turning it on removes the placed track objects: asked first.
        if (m_ValuePrompt)
            m_ValuePrompt->Open(
                "Turn on track object autogen?  This is not undoable and will remove existing track objects.",
                [this](std::string text, bool confirmed) { ConfirmTrackModelAutogeneration(text, confirmed); }, "");
        return;
    }
    // A song is found only through a Game, so game is not null inside this block.
    if (SongData* song = game ? game->CurrentSongData() : nullptr) {
        song->m_TrackModelAutogen = false;
        // Not undoable, but saved with the song: quitting asks first.
        RelaxedStore(game->m_UnsavedEditorChanges, true);
    }
    m_TrackModelAutogenerationItem->SetValue(false);
    GetNarratedChannel() << "track model autogen disabled\n";
}

void WorldEditor::ConfirmTrackModelAutogeneration(const std::string& text, bool confirmed) {
    // Letters a to z are raised first, so "yes", "Yes" and "y" all count. Any other text, or a
    // cancelled prompt, leaves the song unchanged.
    std::string answer = text;
    for (char& c : answer)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!confirmed || (answer != "YES" && answer != "Y")) return;
    Game* game = Game::Get();
    SongData* song = game ? game->CurrentSongData() : nullptr;
    if (!song) return;
    song->m_GameVersion = 2;
    song->m_TrackModelAutogen = true;
    // Not undoable, but the song has changed: quitting asks first.
    RelaxedStore(game->m_UnsavedEditorChanges, true);
    // Runs after the flag is set, and only for a confirmed answer with a song loaded.
    game->PlaceCourseComboSetPiece(t_CurrentSong, -1.0f, false);
    GetNarratedChannel() << "track model autogen enabled\n";
}

// Stops at the first pair of the same type with equal position, rotation and scale. The lock is
// held throughout, because the indices and references lead into the live object list.
bool WorldEditor::FindDuplicateObjects() {
    Game* game = Game::Get();
    if (!game) return false;
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    const auto& objects = game->m_WorldObjects;
    // Written as a negated less-than so that a NaN component counts as different.
    auto near = [](const auto& a, const auto& b, int n) {
        for (int i = 0; i < n; ++i)
            if (!(std::abs(a[i] - b[i]) < 0.001f)) return false;
        return true;
    };
    // Only objects within 0.001 in x can match: sorted by x, each is compared
    // with the few that follow it closely instead of with every other.
    std::vector<std::pair<float, size_t>> byX;
    byX.reserve(objects.size());
    // NaN matches nothing and would break the sort.
    for (size_t i = 0; i < objects.size(); ++i)
        if (const float x = objects[i]->m_Transform.position.x; !std::isnan(x)) byX.emplace_back(x, i);
    // With x values of 1.0, 1.0005 and 1.002, the first two are compared. The third is 0.0015
    // beyond the second, so the inner loop ends before it.
    std::sort(byX.begin(), byX.end());
    for (size_t s = 0; s < byX.size(); ++s)
        for (size_t t = s + 1; t < byX.size() && byX[t].first - byX[s].first < 0.001f; ++t) {
            // Sorting loses the list order, so the indices restore it: a is the object earlier in
            // the list and b the later one. This matters because onTrack is tested on b alone.
            const WorldObject& a = *objects[std::min(byX[s].second, byX[t].second)];
            const WorldObject& b = *objects[std::max(byX[s].second, byX[t].second)];
            if (a.m_Type != b.m_Type || b.onTrack) continue;
            const Transform& p = a.m_Transform;
            const Transform& q = b.m_Transform;
            const glm::vec4 r1(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w);
            const glm::vec4 r2(q.rotation.x, q.rotation.y, q.rotation.z, q.rotation.w);
            if (near(p.position, q.position, 3) && near(r1, r2, 4) && near(p.scale, q.scale, 3)) return true;
        }
    return false;
}

size_t WorldEditor::WorldObjectCount() const {
    Game* game = Game::Get();
    if (!game) return 0;
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    return game->m_WorldObjects.size();
}

std::shared_ptr<WorldEditor::Environment> WorldEditor::GetSimdeckEnvironment() {
    // Null when no environment has that name. The shared pointer keeps the environment alive after
    // the lock is released.
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    auto it = g_Environments.find("Simdeck");
    return it == g_Environments.end() ? nullptr : it->second;
}

void WorldEditor::RefreshSkyboxObject() {
    // A skybox picked on its own wins over the environment's. Unlike ApplyEnvironment, this does
    // not store the environment's type as the picked one.
    WorldObjectType* type = m_SkyboxType.load();
    if (!type)
        if (std::shared_ptr<Environment> environment = m_Environment.load()) type = environment->Skybox;
    // An object that already has the right type is kept, so repeated calls cost no new object.
    // When no type is left, the old object is dropped below.
    if (m_SkyboxObject && m_SkyboxObject->m_Type == type) return;
    m_SkyboxObject = type ? CreateWorldObject(type, Transform{}, false) : nullptr;
}

void PostApplyEnvironmentEvent() {
    if (Game* game = Game::Get()) game->DoRendererEvent(RenderEvent_ApplyEnvironment, nullptr, false);
}

WorldEditor::RandomChoice WorldEditor::ChooseRandomEnvironment(const std::string& key) {
    // The seed is the sum of the characters, so the same key gives the same choice while the
    // candidates stay the same. "ab" gives 97 + 98 = 195, and so does "ba". The cast to a signed
    // byte makes the sum independent of whether char is signed.
    int32_t seed = 0;
    for (char c : key) seed += static_cast<int8_t>(c);
    platform::Srand(static_cast<uint32_t>(seed));
    std::vector<std::shared_ptr<Environment>> environments;
    std::vector<WorldObjectType*> skyboxes;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        for (const auto& [name, environment] : g_Environments)
            if (environment && environment->m_UseInRandomWorlds) environments.push_back(environment);
        for (const auto& type : g_SetPieceTypes)
            if (type->UseInAutogen && type->IsSkybox) skyboxes.push_back(type.get());
    }
    // One candidate is taken without a draw; of more, the last is never drawn.
    auto pick = [](const auto& candidates) -> size_t {
        if (candidates.size() < 2) return 0;
        return static_cast<size_t>(platform::Rand()) % (candidates.size() - 1);
    };
    RandomChoice choice;
    // The environment draws before the skybox; swapping the lines would change the result for a
    // given key. The empty tests are needed because pick returns 0 for an empty list too.
    if (!environments.empty()) choice.m_Environment = environments[pick(environments)];
    if (!skyboxes.empty()) choice.m_Skybox = skyboxes[pick(skyboxes)];
    return choice;
}

nlohmann::json WorldEditor::RandomWorldJson(const std::string& key) {
    const RandomChoice choice = ChooseRandomEnvironment(key);
    // Starts as null and becomes an object with the first member, so it stays null when there are
    // no candidates at all.
    nlohmann::json world;
    if (choice.m_Environment) world["EnvironmentName"] = choice.m_Environment->Name;
    if (choice.m_Skybox) world["skybox"] = choice.m_Skybox->Name;
    return world;
}

namespace {

// ---- The world's run time: environment, world parameters, skybox, autopopulation ----

// The value of the node at or before beat 0, without interpolation; the
// default before the first node.
template <typename Editable>
auto HeldAtZero(const Editable& timeline) {
    // Reads the nodes directly, so the caller has to hold m_TimelinesMutex, as both callers here
    // do.
    const auto& nodes = timeline.m_Timeline.m_Nodes;
    const int i = timeline.m_Timeline.IndexAtOrBefore(Position(0.0f).value);
    return i < 0 ? timeline.DefaultValue() : nodes[static_cast<size_t>(i)].m_Value;
}

// An a of 0 gives from and 1 gives to; a channel going from 0.2 to 1.0 with an a of 0.5 becomes
// 0.6. Alpha is blended like the colour channels.
glm::vec4 BlendTowards(const glm::vec4& from, const glm::vec4& to, float a) { return from + (to - from) * a; }

}  // namespace

void WorldEditor::ApplyEnvironment() {
    Game* game = Game::Get();
    if (!game) return;
    // Loaded once, so the light, the fog and the skybox fallback come from the same environment
    // even if another is stored meanwhile.
    const std::shared_ptr<Environment> environment = m_Environment.load();
    // Once stored, the environment's skybox counts as the picked one: a later call with a
    // different environment keeps it until m_SkyboxType is null again.
    if (!m_SkyboxType.load() && environment) m_SkyboxType.store(environment->Skybox);
    WorldObjectType* skybox = m_SkyboxType.load();
    m_SkyboxObject = skybox ? CreateWorldObject(skybox, Transform{}, false) : nullptr;
    if (environment) {
        // A zero vector cannot be normalized, as that divides by its length of 0, so it is passed
        // on unchanged.
        const glm::vec3 direction = glm::length(environment->LightDirection) > 0.0f
                                        ? glm::normalize(environment->LightDirection)
                                        : environment->LightDirection;
        for (Shader* shader : {game->m_StandardShader.get(), game->m_WaterShader.get()}) {
            if (!shader || !shader->Bind()) continue;
            shader->SetVec3("LightColor", environment->LightColor);
            shader->SetVec3("LightDirection", direction);
        }
        glm::vec4 c(0.0f);
        {
            // The lock covers only this read and is released before the shader calls.
            std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
            c = HeldAtZero(m_WorldReplaceColor);
        }
        // Bound again because the loop above may have left the water shader bound.
        if (game->m_StandardShader && game->m_StandardShader->Bind()) {
            glm::vec3 fog[4];
            for (int i = 0; i < 4; ++i) {
                glm::vec3 f = environment->FogColors[i];
                // Green weighs 1 and blue 3 here.
                const float luminance = (2.0f * f.r + f.g + 3.0f * f.b) / 6.0f;
                // The override colour is scaled by the fog's luminance and mixed in by its alpha.
                // With that 0.4, pure red and an alpha of 0.5, red goes from 0.6 to 0.5 and green
                // from 0.3 to 0.15. An alpha of 0 leaves the fog as it is.
                for (int x = 0; x < 3; ++x) f[x] += (c[x] * luminance - f[x]) * c.a;
                fog[i] = f * m_CurrentBrightness;
            }
            for (int i = 0; i < 4; ++i)
                game->m_StandardShader->SetVec3(("FogColors[" + std::to_string(i) + "]").c_str(), fog[i]);
        }
    }
    // Set even without an environment, as it depends only on the water being shown.
    if (game->m_TrackLinesShader && game->m_TrackLinesShader->Bind())
        game->m_TrackLinesShader->SetInt("hasWaterLevel", m_ShowWater ? 1 : 0);
    Shader::Unbind();
    // Comes last, when the new skybox object and the light are in place.
    game->m_ScreenStuff.RenderCubeMap();
}

void WorldEditor::EvaluateWorldParameters(float beat) {
    Game* game = Game::Get();
    // With less flashing on, the song is held at beat 0, so these values no longer change as it
    // plays.
    if (game && RelaxedLoad(game->m_LessFlashing)) beat = 0.0f;
    std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
    const Position at(beat);
    m_CurrentBrightness = m_WorldBrightness.m_Timeline.ValueAt(at);
    m_CurrentSaturation = m_WorldSaturation.m_Timeline.ValueAt(at);
    m_CurrentContrast = m_WorldContrast.m_Timeline.ValueAt(at);
    m_CurrentWorldColor = m_WorldReplaceColor.m_Timeline.ValueAt(at);
    m_CurrentWaterColor = m_WaterReplaceColor.m_Timeline.ValueAt(at);
    // A flat track puts the water at -20 whatever the timeline says. AutopopulateWorld uses the
    // same number, so its water test agrees with the level shown.
    m_CurrentWaterLevel = game && RelaxedLoad(game->m_FlatTrackEnabled) ? -20.0f : m_WaterLevel.m_Timeline.ValueAt(at);
    const glm::vec4 c = m_CurrentWorldColor;
    // With a skybox the override colour is mixed in by its own alpha; without one there is nothing
    // to mix with, and the override is used as it is.
    if (m_SkyboxObject && m_SkyboxObject->m_Type) {
        // The top blocker takes the bottom fade colour and the bottom one the top.
        m_TopBlockerColor = BlendTowards(m_SkyboxObject->m_Type->WaterBottomFadeColor, c, c.a);
        m_BottomBlockerColor = BlendTowards(m_SkyboxObject->m_Type->WaterTopFadeColor, c, c.a);
    } else {
        m_TopBlockerColor = c;
        m_BottomBlockerColor = c;
    }
}

void WorldEditor::DrawSkybox(bool withBlockers, const glm::vec3* position, bool forceTopBlocker) {
    if (!m_SkyboxObject) return;
    const glm::vec3 at = position ? *position : glm::vec3(0.0f);
    // The skybox is moved by rewriting its position node at 0 before the draw. Without a given
    // position it goes to the origin.
    m_SkyboxObject->m_PositionTimeline.m_Timeline.SetValue(Position(0.0f), at, 0);
    m_SkyboxObject->Draw(0.0f, nullptr, false);
    // Blockers belong to the water: with the water hidden, even forceTopBlocker draws none.
    if (!m_ShowWater || !(withBlockers || forceTopBlocker)) return;
    Game* game = Game::Get();
    const float eye = game ? game->m_ViewTransform.m_EyePosition.y : 0.0f;
    std::shared_ptr<WorldObject> blocker;
    {
        // A loader holding the registry may wait for this thread: skip a frame rather than wait.
        std::unique_lock<std::recursive_mutex> lock(g_SetPiecesMutex, std::try_to_lock);
        if (!lock.owns_lock()) return;
        // An eye below the water level gets the top blocker, otherwise the bottom one: at level 5,
        // an eye at 3 gets the top and one at 8 the bottom. The copied pointer keeps the blocker
        // alive after the lock is released.
        blocker = m_CurrentWaterLevel.Load() > eye || forceTopBlocker ? g_WaterBlockerTop : g_WaterBlockerBottom;
    }
    if (!blocker) return;
    blocker->m_PositionTimeline.m_Timeline.SetValue(Position(0.0f), at, 0);
    blocker->Draw(0.0f, nullptr, false);
}

void WorldEditor::AutopopulateWorld(Song* song) {
    Game* game = Game::Get();
    if (!game) return;
    // Held for the whole run, so no other thread that takes this lock sees a half-filled list.
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    // The old scenery goes before any of the checks, so a missing song or switched-off
    // autopopulation leaves the world without scenery rather than with the last song's.
    game->m_AutopopulatedObjects.clear();
    const Track* track = game->m_Track.get();
    if (!song || !track) return;
    const int64_t end = song->AudioToTrackSamples(game->m_SongEndSample.Load());
    // Samples become track units at 100 per second, with 50 units added past the end: 4410000
    // samples are 100 seconds, which gives 10050.
    const float endDistance = static_cast<float>(end) / 44100.0f * 100.0f + 50.0f;
    // A fixed seed makes the same song and environment give the same scenery on each run.
    platform::Srand(55);
    const std::shared_ptr<Environment> environment = m_Environment.load();
    if (!environment || !m_DoAutopopulation.load()) return;

    // The new world's own values at its start, not what the last frame drew.
    float waterLevel = 0.0f;
    float brightness = 1.0f;
    glm::vec4 worldColor(0.0f);
    {
        std::lock_guard<std::recursive_mutex> timelines(m_TimelinesMutex);
        const Position zero(0.0f);
        waterLevel = RelaxedLoad(game->m_FlatTrackEnabled) ? -20.0f : m_WaterLevel.m_Timeline.ValueAt(zero);
        brightness = m_WorldBrightness.m_Timeline.ValueAt(zero);
        worldColor = HeldAtZero(m_WorldReplaceColor);
    }
    const bool water = m_ShowWater;
    auto draw = [] { return static_cast<float>(platform::Rand()); };
    for (const AutopopulationEntry& entry : environment->Autopopulation) {
        if (!entry.SetPiece) {
            Logger::Get() << "autopopulation of " << environment->Name << ": an entry without a set piece is skipped\n";
            continue;
        }
        // The spacing is what moves the loop below along the track; near 0 it would hardly advance
        // or never end. The negated form also rejects NaN.
        if (!(entry.MinSpacing >= 1.0f) || !(entry.MaxSpacing >= 1.0f)) {
            Logger::Get() << "autopopulation of " << environment->Name << ": " << entry.SetPiece->Name
                          << " has a spacing below 1 track unit and is skipped\n";
            continue;
        }
        const float radius = entry.SetPiece->m_BoundingSphere.radius;
        // Starts 50 units before the track's beginning, to match the 50 added past its end.
        for (float d = -50.0f; d < endDistance;) {
            const float param = track->DistanceToParam(d);
            math::Vec3 point;
            math::Quat rotation;
            track->FrameAt(param, point, rotation);
            // Four numbers are drawn for each candidate, even if it is rejected later. The second
            // is unused but still advances the sequence; without it every later placement would
            // change.
            const float r1 = draw();
            (void)draw();
            const float r3 = draw();
            const float r4 = draw();
            // Spreads a draw of 0 to 32767 over the distance range: with 400 to 700, a draw of
            // 16384 gives about 550. Equal limits divide by zero to infinity, which leaves just
            // MinDistance.
            const float r = r1 / (32767.0f / (entry.MaxDistance - entry.MinDistance)) + entry.MinDistance;
            // The direction lies across the track, with no part along it, and unit length makes r
            // the true distance. A whole-number draw never equals 16383.5, so neither component is
            // 0 and the vector can be normalized.
            const math::Vec3 across = glm::normalize(math::Vec3(r4 / 16383.5f - 1.0f, r3 / 16383.5f - 1.0f, 0.0f)) * r;
            const math::Vec3 candidate = point + math::Rotate(rotation, across);
            bool keep = true;
            // The candidate is far enough from its own track point, but a bend may bring another
            // stretch closer. The search for the nearest point starts from param.
            if (entry.m_CheckTrackClearance) {
                math::Vec3 nearest;
                math::Quat unused;
                track->FrameAt(track->FindNearestParam(candidate, param), nearest, unused);
                if (glm::length(candidate - nearest) < entry.MinDistance) keep = false;
            }
            // Drops a piece whose bounding sphere reaches below the water: at level 0, a radius of
            // 30 around a height of 20 reaches down to -10.
            if (keep && water && waterLevel > candidate.y - radius) keep = false;
            if (keep) {
                Transform pose;
                pose.position = candidate;
                if (std::shared_ptr<WorldObject> object = CreateWorldObject(entry.SetPiece, pose, false)) {
                    object->SetUpTimelines();
                    object->m_PositionTimeline.m_Timeline.SetValue(Position(0.0f), candidate, 0);
                    object->m_EulerOrientationTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec3(0.0f), 0);
                    object->m_ScaleTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec3(1.0f), 0);
                    object->m_Autopopulated = true;
                    // Scenery takes the world's override colour and brightness from the start of
                    // the song, like the fog override in ApplyEnvironment.
                    for (auto& material : object->m_Materials)
                        material->m_ColorTimeline.m_Timeline.SetValue(Position(0.0f), worldColor, 0);
                    object->m_BrightnessFactor = brightness;
                    // This thread already holds the mutex; locking it again works only because it
                    // is recursive.
                    std::lock_guard<std::recursive_mutex> again(game->m_WorldObjectsMutex);
                    game->m_AutopopulatedObjects.push_back(std::move(object));
                }
            }
            // Advances for rejected candidates as well. With a spacing of 800 to 1000, a draw of 0
            // steps 800 units and one of 32767 steps 1000.
            d += draw() / (32767.0f / (entry.MaxSpacing - entry.MinSpacing)) + entry.MinSpacing;
        }
    }
}

void WorldEditor::LoadWaterModel(Game& game) {
    // The model is loaded and given its shader before it replaces m_WaterModel, so the member
    // never holds a half-prepared one. The shader is borrowed from the game and must outlive the
    // model's use of it.
    auto water = std::make_unique<Model>(4);
    water->Load("Objects\\water.obj", 1, nullptr, false);
    water->m_Shader = game.m_WaterShader.get();
    m_WaterModel = std::move(water);
}
