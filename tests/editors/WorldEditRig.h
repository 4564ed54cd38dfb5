/*
 * Builds a paused game around one song at a steady tempo and gives tests short ways to fill its
 * world, choose objects and read back what the editor holds. Add puts objects in the world and
 * Select replaces the selection and notifies the editor, after which List, Selection and
 * ColumnKeys return the result as plain values to compare. The song pointer, cursor and anchor are
 * globals which the constructor sets, so two rigs alive together would overwrite each other's.
 */
#pragma once
// A paused game with a world editor, a 120 BPM user track current on the
// default track and two set-piece types, for the world edit tests.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreTestSupport.h"
#include "editors/EditorCommand.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldTestSupport.h"

class WorldEditRig {
public:
    WorldEditRig() {
        m_Entry.m_IsUgc = true;
        m_Entry.m_BPMChanges.Clear();
        m_Entry.m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 120.0f, 0);
        // m_Song was built from m_Entry before this body ran, when the 120 BPM node was not yet
        // there, so the tempo map is rebuilt once the node is set.
        m_Song.RebuildTempoMap();
        t_CurrentSong = &m_Song;
        game().m_Paused = true;
        game().m_UnsavedEditorChanges = false;
        g_EditorCursor = g_EditorAnchor = Position(0.0f);
        crate = WorldFixture::AddType("Crate", "", 2);
        barrel = WorldFixture::AddType("Barrel", "", 1);
        world().m_EditorMode = 0;
    }
    ~WorldEditRig() {
        // The body runs before the members are destroyed, so the commands in the history are
        // released while the game and the song still exist.
        world().ClearUndoHistory();
        t_CurrentSong = nullptr;
    }

    Game& game() { return *m_World.m_Game; }
    WorldEditor& world() { return *game().m_WorldEditor; }

    // A free object appended to the world at a position.
    std::shared_ptr<WorldObject> Add(WorldObjectType* type, glm::vec3 position = glm::vec3(0.0f)) {
        Transform pose;
        pose.position = position;
        return CreateWorldObject(type, pose, true);
    }
    std::vector<std::shared_ptr<WorldObject>> AddMany(size_t n, WorldObjectType* type = nullptr) {
        std::vector<std::shared_ptr<WorldObject>> objects;
        // Objects lie 10 units apart along x, so the third is at x = 20 and no two of one call
        // share a position.
        for (size_t i = 0; i < n; ++i) objects.push_back(Add(type ? type : crate, glm::vec3(10.0f * i, 0.0f, 0.0f)));
        return objects;
    }
    // The selection as the click selection leaves it: `selected` (or the first)
    // carries the gizmo.
    void Select(const std::vector<std::shared_ptr<WorldObject>>& objects, std::shared_ptr<WorldObject> selected = {}) {
        {
            std::lock_guard<std::recursive_mutex> lock(world().m_SelectionMutex);
            world().m_Selection.assign(objects.begin(), objects.end());
            world().m_SelectedObject = selected ? selected : objects.empty() ? nullptr : objects.front();
        }
        // The editor is notified after the selection lock is released; tests read the channels and
        // menu labels straight after this call.
        world().OnSelectionChanged();
    }
    std::vector<WorldObject*> List() {
        std::lock_guard<std::recursive_mutex> lock(game().m_WorldObjectsMutex);
        std::vector<WorldObject*> list;
        for (const auto& object : game().m_WorldObjects) list.push_back(object.get());
        return list;
    }
    std::vector<WorldObject*> Selection() {
        std::vector<WorldObject*> out;
        // An object that is gone gives a null here instead of being skipped, so positions match
        // m_Selection.
        for (const auto& entry : world().m_Selection) out.push_back(entry.lock().get());
        return out;
    }
    std::vector<std::string> ColumnKeys() {
        std::vector<std::string> keys;
        for (const auto* timeline : world().m_ParameterTimelines) keys.push_back(timeline->m_Key);
        return keys;
    }
    static std::vector<std::string> WorldKeys() {
        return {"WorldBrightness", "WorldSaturation", "WorldContrast", "WorldReplaceColor", "WaterReplaceColor",
                "WaterLevel"};
    }
    std::vector<std::string> Messages() { return TakeScreenMessages(game()); }
    static bool Has(const std::vector<std::string>& messages, const std::string& text) {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    static std::vector<float> KeyBeats(const EditableVec3Timeline& timeline) {
        std::vector<float> beats;
        for (const auto& node : timeline.m_Timeline.m_Nodes) beats.push_back(node.m_Position.value);
        return beats;
    }

    WorldFixture m_World;
    SongData m_Entry;
    // Takes the address of m_Entry, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    Song m_Song{&m_Entry};
    WorldObjectType* crate = nullptr;
    WorldObjectType* barrel = nullptr;
};
