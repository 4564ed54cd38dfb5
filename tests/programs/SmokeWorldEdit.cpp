// KORVANE_SMOKE_RACE=worldedit: the demo user track starts and pauses as in the
// editorbar mode, the world editor is made current, and then, one step a frame
// on the main thread while the render thread draws the world, it does what the
// world editor's menus do: inserts two objects of the first listed set piece at
// beats 4 and 8, selects both and groups them, moves one with the gizmo's
// command, keys both at beat 8, deletes one, undoes, redoes and undoes the
// deletion, saves the track, and reads its world block into a fresh song. It
// logs "race smoke world edit: added A, group G, reload equal E" (the values
// reached, also when a step failed, which is logged as it happens) and quits
// through m_QuitGame. KORVANE_SMOKE_HOLD_MS holds the keyed pair on screen for
// a window capture before the deletion.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameMain.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "core/SeasonalEvent.h"
#include "editors/WorldEditor.h"
#include "editors/worldcommands/DeleteObjectCommand.h"
#include "editors/worldcommands/TransformObjectCommand.h"
#include "library/SongData.h"
#include "programs/SmokeDemoRace.h"
#include "programs/SmokeWorldEdit.h"
#include "song/Song.h"
#include "world/SetPieces.h"
#include "world/WorldBlock.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"
#include "world/WorldObjectType.h"

namespace {

class WorldEditSmokeDriver : public SeasonalEvent {
public:
    void Update() override {
        Game& game = *Game::Get();
        if (!m_Race.Update(game) || m_Done) return;
        WorldEditor& world = *game.m_WorldEditor;
        if (m_HoldUntilMs >= 0) {
            if (game.GetClockMilliseconds() < m_HoldUntilMs) return;
            m_HoldUntilMs = -1;
        }
        switch (m_Step++) {
            case 0: game.SetCurrentEditor(&world); break;
            case 1: m_A = Insert(world, 4.0f); break;
            case 2: m_B = Insert(world, 8.0f); break;
            case 3:
                m_Added = static_cast<int>(Index(game, m_A) >= 0) + static_cast<int>(Index(game, m_B) >= 0);
                if (m_Added < 2) return Finish(game, "an insert made no listed object");
                Select(world, {m_A, m_B});
                world.GroupSelected();
                if (const auto group = world.FindSelectedGroup()) m_GroupSize = static_cast<int>(group->m_Members.size());
                break;
            case 4: {
                Select(world, {m_B});
                // As the gizmo's drag leaves it: the pose moved, the committed pose not.
                {
                    std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
                    Transform pose = m_B->m_Transform;
                    pose.position.y += 6.0f;
                    m_B->SetTransform(pose);
                }
                world.ExecuteCommand(std::make_unique<TransformObjectCommand>(&world, "translate"));
                m_Moved = m_B->m_Transform.position;
                break;
            }
            case 5:
                Select(world, {m_A, m_B});
                g_EditorCursor = g_EditorAnchor = Position(8.0f);
                world.InsertKeyframe();
                if (const char* hold = std::getenv("KORVANE_SMOKE_HOLD_MS")) {
                    Logger::Get() << "world edit smoke: keyed pair shown, holding\n";
                    m_HoldUntilMs = game.GetClockMilliseconds() + std::atoi(hold);
                }
                break;
            case 6:
                m_IndexA = Index(game, m_A);
                Select(world, {m_A});
                world.ExecuteCommand(std::make_unique<DeleteObjectCommand>(&world));
                if (Index(game, m_A) >= 0) return Finish(game, "the deleted object is still listed");
                break;
            case 7:
                world.Undo();
                if (Index(game, m_A) != m_IndexA) return Finish(game, "undo did not put the object back at its index");
                break;
            case 8:
                world.Redo();
                if (Index(game, m_A) >= 0) return Finish(game, "redo did not delete again");
                break;
            case 9:
                world.Undo();
                if (Index(game, m_A) != m_IndexA) return Finish(game, "the second undo did not restore the object");
                break;
            case 10: SaveAndReload(game, world); return Finish(game, nullptr);
            default: break;
        }
    }

private:
    std::shared_ptr<WorldObject> Insert(WorldEditor& world, float beat) {
        int first = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
            for (size_t i = 0; i < g_SetPieceTypes.size() && first < 0; ++i)
                if (g_SetPieceTypes[i]->ShowInList && !g_SetPieceTypes[i]->IsMaterial) first = static_cast<int>(i);
        }
        world.m_SetPieceIndex = first;
        g_EditorCursor = g_EditorAnchor = Position(beat);
        const size_t history = world.HistorySize();
        world.InsertNewObject();
        return world.HistorySize() > history ? world.GetSelectedObject() : nullptr;
    }

    static void Select(WorldEditor& world, const std::vector<std::shared_ptr<WorldObject>>& objects) {
        {
            std::lock_guard<std::recursive_mutex> lock(world.m_SelectionMutex);
            world.m_Selection.assign(objects.begin(), objects.end());
            world.m_SelectedObject = objects.front();
        }
        world.OnSelectionChanged();
    }

    static int Index(Game& game, const std::shared_ptr<WorldObject>& object) {
        std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
        const auto& list = game.m_WorldObjects;
        const auto it = std::find(list.begin(), list.end(), object);
        return object && it != list.end() ? static_cast<int>(it - list.begin()) : -1;
    }

    // The file must hold both objects with their keys and their group; read
    // into a fresh song, its world block must give the same objects and group.
    void SaveAndReload(Game& game, WorldEditor& world) {
        std::string failure;
        if (!m_Race.GetSong()->Save(&failure)) return Log("the save failed: " + failure);
        std::vector<uint8_t> bytes;
        const std::string path = m_Race.GetSong()->GetFolderPath(nullptr, false) + "\\track.json";
        if (!FileSystem::ReadFile(path, bytes)) return Log("no " + path);
        const nlohmann::json root = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        const nlohmann::json* saved = root.is_object() && root.contains("world") ? &root["world"] : nullptr;
        if (!saved || !(*saved)["objects"].is_array()) return Log("the saved file has no world objects");
        const int a = Index(game, m_A), b = Index(game, m_B);
        const nlohmann::json& objects = (*saved)["objects"];
        if (a < 0 || b < 0 || static_cast<size_t>(std::max(a, b)) >= objects.size() ||
            objects[static_cast<size_t>(a)] != WriteWorldObject(*m_A) ||
            objects[static_cast<size_t>(b)] != WriteWorldObject(*m_B))
            return Log("the saved objects differ from the edited ones");
        auto keyedAt8 = [](const WorldObject& object) {
            for (const auto& node : object.m_PositionTimeline.m_Timeline.m_Nodes)
                if (node.m_Position.value == 8.0f) return true;
            return false;
        };
        if (!keyedAt8(*m_A) || !keyedAt8(*m_B) || m_B->m_Transform.position != m_Moved)
            return Log("the keys or the move were lost");
        const nlohmann::json group = {{"Indices", {a, b}}};
        if ((*saved)["Groups"] != nlohmann::json::array({group})) return Log("the saved groups are " + (*saved)["Groups"].dump());

        m_FreshEntry = std::make_unique<SongData>(*m_Race.Entry());
        m_FreshSong = std::make_unique<Song>(m_FreshEntry.get());
        world.LoadWorld(root, m_FreshSong.get());
        nlohmann::json reread;
        world.SaveWorld(reread);
        m_ReloadEqual = Normalised((*saved)["objects"]) == Normalised(reread["objects"]) &&
                        reread["Groups"] == (*saved)["Groups"];
        if (!m_ReloadEqual) {
            const nlohmann::json &was = (*saved)["objects"], &now = reread["objects"];
            std::string where = "groups " + (*saved)["Groups"].dump() + " / " + reread["Groups"].dump();
            for (size_t i = 0; i < std::min(was.size(), now.size()); ++i)
                if (was[i] != now[i]) {
                    where = "object " + std::to_string(i) + ": " + was[i].dump() + " / " + now[i].dump();
                    break;
                }
            Log("the world read back differs (" + std::to_string(was.size()) + " / " + std::to_string(now.size()) +
                " objects), " + where);
        }
    }

    // A new object's on-track offset has no key; the reader gives an empty
    // timeline its default key (0 at beat 0), which holds the same value.
    static nlohmann::json Normalised(nlohmann::json objects) {
        for (auto& object : objects)
            if (object.is_object() && object.value("onTrackOffset", nlohmann::json()) == nlohmann::json::array())
                object["onTrackOffset"] = nlohmann::json::array({{{"i", 0}, {"p", 0.0}, {"v", 0.0}}});
        return objects;
    }

    static void Log(const std::string& why) { Logger::Get() << "world edit smoke: " << why << "\n"; }

    void Finish(Game& game, const char* why) {
        if (why) Log(why);
        m_Done = true;
        Logger::Get() << "race smoke world edit: added " << m_Added << ", group " << m_GroupSize << ", reload equal "
                      << (m_ReloadEqual ? 1 : 0) << "\n";
        game.SetCurrentEditor(nullptr);
        if (game.m_Paused.load()) game.Pause(false, false, false);
        game.SetCurrentSong(nullptr);
        RelaxedStore(game.m_QuitGame, true);
    }

    smoke::DemoTrackRace m_Race;
    int m_Step = 0;
    bool m_Done = false;
    int32_t m_HoldUntilMs = -1;
    std::shared_ptr<WorldObject> m_A, m_B;
    glm::vec3 m_Moved{0.0f};
    int m_IndexA = -1;
    int m_Added = 0;
    int m_GroupSize = 0;
    bool m_ReloadEqual = false;
    std::unique_ptr<SongData> m_FreshEntry;
    std::unique_ptr<Song> m_FreshSong;
};

}  // namespace

int RunWorldEditSmoke(int argc, char** argv) {
    return RunGameMainGuarded(argc, argv, [](Game& game) {
        game.m_SpecialEvents.push_back(std::make_shared<WorldEditSmokeDriver>());
        game.m_SpecialEventsEnabled = true;
    });
}
