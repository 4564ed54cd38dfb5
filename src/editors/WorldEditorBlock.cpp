// The world block of song and track files: the world editor's side.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "world/SetPieces.h"
#include "world/WorldBlock.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectType.h"

using nlohmann::json;

namespace {

// A missing key or a non-object gives a shared null value, so lookups can be chained without
// checks: with no "world" in the root, a lookup in the result is null again. The reference
// otherwise points into the given JSON, which must outlive it.
const json& WorldMember(const json& object, const char* key) {
    static const json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// The older numeric form of "EnvironmentName".
const char* const kNumberedEnvironments[] = {"Velmora", "Zuzeredorir", "Zuduze", "KOLU", "Simdeck", "Dark"};

}  // namespace

// Reads the block in an order the later steps depend on: the former objects and groups are
// emptied, then parameters, objects and environment are read, and groups come last because they
// name objects by position in the freshly filled list. An exception on the way leaves
// m_WorldReadIncomplete set.
void WorldEditor::LoadWorld(const json& root, Song* song) {
    // Cleared only when the whole block is read: a save must not replace the
    // file's world with part of it.
    m_WorldReadIncomplete = true;
    const json& world = WorldMember(root, "world");
    Game* game = Game::Get();
    if (game) {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        game->m_WorldObjects.clear();
    }
    // The former world's objects and groups go first, so a read that stops
    // at an error never leaves them with the new song.
    std::vector<std::shared_ptr<WorldObjectGroup>> old;
    {
        // The swap keeps the lock short: the groups are emptied afterwards from the local list,
        // which still owns them.
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        old.swap(m_Groups);
    }
    for (const auto& group : old) group->RemoveAllObjects();

    {
        // The render thread evaluates these every frame.
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        LoadWorldParameter(m_WorldBrightness, root, world);
        LoadWorldParameter(m_WorldSaturation, root, world);
        LoadWorldParameter(m_WorldContrast, root, world);
        LoadWorldParameter(m_WorldReplaceColor, root, world);
        LoadWorldParameter(m_WaterReplaceColor, root, world);
        const bool waterLevel = LoadWorldParameter(m_WaterLevel, root, world);
        const json& show = WorldMember(world, "ShowWater");
        // Without a boolean "ShowWater" the result of reading the water level decides. A number
        // such as 1 is not a boolean and falls back the same way.
        m_ShowWater = show.is_boolean() ? show.get<bool>() : waterLevel;
    }

    SongData* data = song ? song->m_SongData : nullptr;
    bool anyOnTrack = false;
    if (const json& objects = WorldMember(world, "objects"); objects.is_array())
        for (const json& element : objects)
            if (auto object = ReadWorldObject(element, song); object && object->onTrack) anyOnTrack = true;
    // An absent or empty object list counts as nothing on the track too. The song's data may be
    // null here, but the generation number goes up regardless.
    if (!anyOnTrack) {
        // Nothing builds the road: it is generated.
        if (data) data->m_TrackModelAutogen = true;
        m_PlacementGeneration.fetch_add(1);
    }

    const json& nameValue = WorldMember(world, "EnvironmentName");
    std::string name = nameValue.is_string() ? nameValue.get<std::string>() : std::string();
    // The numeric form wins over the name when it matches: 3 gives "KOLU" whatever
    // "EnvironmentName" says. A value such as 2.5 or 6 equals no index and leaves the name as
    // read.
    if (const json& number = WorldMember(world, "environment"); number.is_number()) {
        const double n = number.get<double>();
        for (int i = 0; i < 6; ++i)
            if (n == i) name = kNumberedEnvironments[i];
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // A name that is not in the table leaves the environment that was set before.
        if (auto it = g_Environments.find(name); it != g_Environments.end()) m_Environment.store(it->second);
    }
    const json& skybox = WorldMember(world, "skybox");
    const std::string skyboxName = skybox.is_string() ? skybox.get<std::string>() : std::string();
    // A random world may have picked one of the track's own skyboxes: found
    // there, it is kept through the next save.
    WorldObjectType* skyboxType = FindWorldObjectType(skyboxName, "");
    if (!skyboxType && data) skyboxType = FindWorldObjectType(skyboxName, data->m_Key);
    // Null is stored when neither lookup finds the skybox, and SaveWorld then writes no "skybox"
    // member.
    m_SkyboxType.store(skyboxType);
    // Tested after the skybox is stored, because the random choice replaces both. The number 4
    // also leads here, through the name "Simdeck".
    if (const auto environment = m_Environment.load(); environment && environment->Name == "Simdeck") {
        // The menus' backdrop is no world for a race.
        const RandomChoice choice = ChooseRandomEnvironment(data ? data->m_Name : std::string());
        m_Environment.store(choice.m_Environment);
        m_SkyboxType.store(choice.m_Skybox);
    }
    // Posted once environment and skybox are both final, after the possible random replacement.
    PostApplyEnvironmentEvent();

    const json& autopopulation = WorldMember(world, "DoAutopopulation");
    m_DoAutopopulation = autopopulation.is_boolean() ? autopopulation.get<bool>() : true;

    // Taken after the objects are read, since group indices are positions in this list: [0, 2]
    // means its first and third objects.
    const std::vector<std::shared_ptr<WorldObject>> objects = WorldObjectsCopy();
    std::vector<std::shared_ptr<WorldObjectGroup>> groups;
    const json& list = WorldMember(world, "Groups");
    // Checked before any group links its members, so a failed read leaves no
    // object in a group the editor does not hold.
    if (list.is_array())
        for (const json& element : list)
            if (const json& indices = WorldMember(element, "Indices"); indices.is_array())
                for (const json& index : indices)
                    if (!index.is_number() && !index.is_boolean())
                        throw std::invalid_argument("world group index is not a number: " + index.dump());
    if (list.is_array())
        for (const json& element : list) {
            if (!element.is_object()) continue;
            auto group = std::make_shared<WorldObjectGroup>();
            if (const json& indices = WorldMember(element, "Indices"); indices.is_array())
                for (const json& index : indices) {
                    // Booleans count as 1 and 0, the two non-numeric kinds of value the check
                    // above lets through being true and false.
                    const double k = index.is_boolean() ? (index.get<bool>() ? 1.0 : 0.0) : index.get<double>();
                    // The range is tested on the double, because converting a negative or too
                    // large one to size_t is undefined. With three objects, 2.7 is cut to index 2,
                    // while 3 and -0.5 are dropped.
                    if (k >= 0.0 && k < static_cast<double>(objects.size()))
                        group->AddObject(objects[static_cast<size_t>(k)]);
                }
            // A group whose indices were all dropped is not kept.
            if (!group->m_Members.empty()) groups.push_back(std::move(group));
        }
    {
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        // The list is built aside and moved in under the lock, so no other holder of the lock sees
        // it half filled.
        m_Groups = std::move(groups);
    }
    RemoveDuplicateGroups();
    m_WorldReadIncomplete = false;
}

// The copied pointers keep the objects alive once the lock is released, and the order is that of
// the game's list, which group indices rely on. Without a game the result is empty.
std::vector<std::shared_ptr<WorldObject>> WorldEditor::WorldObjectsCopy() const {
    Game* game = Game::Get();
    if (!game) return {};
    std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
    return game->m_WorldObjects;
}

// Walks from the back, so erasing an entry does not shift those still to be visited, and the
// earliest of several equal groups survives: of A, B, A the last goes, and the first then has no
// match.
void WorldEditor::RemoveDuplicateGroups() {
    std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
    for (size_t i = m_Groups.size(); i-- > 0;) {
        const auto& group = m_Groups[i];
        const bool duplicate = std::any_of(m_Groups.begin(), m_Groups.end(), [&](const auto& other) {
            return other != group && WorldObjectGroup::HasSameMembers(*other, *group);
        });
        if (!duplicate) continue;
        // The reference names a slot of m_Groups, so the group must be emptied before the erase
        // shifts or destroys that slot.
        group->RemoveAllObjects();
        m_Groups.erase(m_Groups.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Writes the members LoadWorld reads. One copy of the object list serves both "objects" and the
// group indices, so the two agree even if the game's list changes meanwhile.
void WorldEditor::SaveWorld(json& world) {
    world = json::object();
    const std::vector<std::shared_ptr<WorldObject>> objects = WorldObjectsCopy();
    {
        std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
        world["WorldBrightness"] = m_WorldBrightness.m_Timeline.ToJson();
        world["WorldSaturation"] = m_WorldSaturation.m_Timeline.ToJson();
        world["WorldContrast"] = m_WorldContrast.m_Timeline.ToJson();
        world["WorldReplaceColor"] = m_WorldReplaceColor.m_Timeline.ToJson();
        world["WaterReplaceColor"] = m_WaterReplaceColor.m_Timeline.ToJson();
        world["WaterLevel"] = m_WaterLevel.m_Timeline.ToJson();
    }
    world["ShowWater"] = m_ShowWater.Load();
    json list = json::array();
    for (const auto& object : objects) list.push_back(WriteWorldObject(*object));
    world["objects"] = std::move(list);
    if (const auto environment = m_Environment.load()) world["EnvironmentName"] = environment->Name;
    if (const WorldObjectType* skybox = m_SkyboxType.load()) world["skybox"] = skybox->Name;
    world["DoAutopopulation"] = m_DoAutopopulation.load();
    json groups = json::array();
    std::lock_guard<std::recursive_mutex> lock(m_TimelinesMutex);
    for (const auto& group : m_Groups) {
        // Groups of fewer than two are not saved, which includes the emptied ones UngroupSelected
        // leaves listed for undo.
        if (group->m_Members.size() < 2) continue;
        json indices = json::array();
        // Members become positions in the "objects" array just written: the first and fourth
        // objects give [0, 3]. A member not in the copy gets no index.
        for (const auto& member : group->m_Members)
            if (auto it = std::find(objects.begin(), objects.end(), member); it != objects.end())
                indices.push_back(it - objects.begin());
        // The inner braces hold a pair that starts with a string, which the JSON library turns
        // into an object with that key rather than an array.
        groups.push_back({{"Indices", std::move(indices)}});
    }
    world["Groups"] = std::move(groups);
}
