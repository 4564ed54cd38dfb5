#pragma once
#include "song/Timeline.h"
#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/AtomicSharedPointer.h"
#include "core/RelaxedValue.h"
#include "graphics/Model.h"
#include "world/WorldObject.h"

#include "editors/Editor.h"

class Song;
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

// Places and keyframes scenery objects.
class WorldEditor : public Editor {
public:
    // Registers the built-in "Simdeck" environment and makes it current.
    WorldEditor();
    // Unloads every set piece.
    ~WorldEditor() override;

    bool Is3D() const override { return true; }

    // Takes the song file's "world" block (null when the file has none).
    void LoadWorld(const nlohmann::json& root, Song* song);
    // The song file's "world" block: the block as loaded, until the world is
    // built from it and edited.
    nlohmann::json SaveWorld() const { return m_WorldJson; }
    // Placed world objects of the loaded world.
    size_t WorldObjectCount() const { return 0; }
    // Render thread: the editor's panels at song time `time` (nothing yet).
    void DrawInterface(int64_t time) { (void)time; }

    // The world block as read, kept whole until the world is built from it.
    nlohmann::json m_WorldJson;
    // The water's height along the song ("WaterLevel"); the rigs test the
    // track's height against it while the world shows water.
    Timeline<float, Position, true> m_WaterLevel;
    // A song's world block sets it as the song loads (on the main or a loading
    // thread) while the render thread draws the water by it.
    RelaxedValue<bool> m_ShowWater = false;
    // The race frame's water height and colour.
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
    // Places the current environment's automatic scenery along the song's
    // track. The scenery placement comes with the world; it places nothing yet.
    void AutopopulateWorld(Song* song);

    // Render thread: light and fog into the shaders, then the cube maps again.
    void ApplyEnvironment();
    // The world parameter timelines at a beat.
    void EvaluateWorldParameters(float beat) { (void)beat; }
    // The skybox object (none yet), with one water blocker when asked.
    void DrawSkybox(bool withWater, const glm::vec4* clipPosition, bool forceTop) {
        (void)withWater;
        (void)clipPosition;
        (void)forceTop;
    }

    // Raised by track edits, undo and redo, the world block reader and the
    // autogeneration switch: every on-track placement built under an older
    // value is stale. The render thread compares against it.
    std::atomic<int> m_PlacementGeneration{0};

    // The world's beat value: the render thread writes it every race frame.
    std::atomic<float> m_BeatValue{0.0f};
    // The water surface of worlds that show water.
    std::unique_ptr<Model> m_WaterModel;
    // Render thread: the world editor's 3-D overlay at a song time.
    void DrawSelectionOverlay(int64_t songSamples) { (void)songSamples; }

    // The current environment's second cube map: used while the camera eye is
    // below the threshold height.
    bool m_UseSecondCubeMap = false;
    float m_CubeMapThreshold = 0.0f;
};

// Tells the render thread to apply the world editor's current environment; does not wait.
void PostApplyEnvironmentEvent();

// Every loaded environment by name (byte order); one under an existing name
// replaces it. Environments are never unloaded. Under g_SetPiecesMutex.
extern std::map<std::string, std::shared_ptr<WorldEditor::Environment>> g_Environments;
