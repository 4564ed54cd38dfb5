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

#include "core/RelaxedValue.h"
#include "graphics/Model.h"
#include "world/WorldObject.h"

#include "editors/Editor.h"

class Song;

// Places and keyframes scenery objects.
class WorldEditor : public Editor {
public:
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
    // track's height against it while the environment shows water.
    Timeline<float, Position, true> m_WaterLevel;

    // The light and fog of the world; there is always a current one.
    struct Environment {
        glm::vec3 m_LightColor{1.0f, 1.0f, 1.0f};
        glm::vec3 m_LightDirection{-0.3f, -1.0f, -0.4f};
        // (light colour + 0.5) / 2: the default of the four fog colours and the
        // colour the motion-blur buffer is cleared to.
        glm::vec3 m_BaseFogColor{0.75f, 0.75f, 0.75f};
        glm::vec3 m_FogColors[4] = {{0.75f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f},
                                    {0.75f, 0.75f, 0.75f}};
        // A song's world block sets it as the song loads (on the main or a loading
        // thread) while the render thread draws the water by it.
        RelaxedValue<bool> m_ShowWater = false;
        float m_WaterLevel = 0.0f;
        glm::vec4 m_WaterColor{0.2f, 0.4f, 0.6f, 1.0f};
    };
    Environment m_Environment;
    // The environments by name; the scenery files fill it.
    std::map<std::string, Environment> m_EnvironmentMap;
    // The environment behind the front-end screens, or null while none is loaded.
    Environment* GetSimdeckEnvironment();

    // A world picked from a key (a new track's name): the same key gives the
    // same pick on every run with the same registries. Empty names: none.
    struct RandomChoice {
        std::string m_Environment;
        std::string m_Skybox;
    };
    // Candidates are the loaded environments but "Simdeck" and "Dark", by name;
    // with two or more the draw is taken mod (count - 1), so the last is never
    // picked. No skybox until set pieces carry their flags.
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

    // The world's beat value: the render thread writes it every race frame.
    std::atomic<float> m_BeatValue{0.0f};
    // The placed scenery, on and beside the track, under their lock.
    std::vector<std::unique_ptr<WorldObject>> m_WorldObjects;
    std::vector<std::unique_ptr<WorldObject>> m_TrackWorldObjects;
    std::mutex m_WorldObjectsMutex;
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
