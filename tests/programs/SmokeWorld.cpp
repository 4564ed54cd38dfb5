/*
 * Reads back what a running race gives its world shaders and puts it, with the race's world
 * objects, into one-line reports. StartWorldProbe hangs a callback on the race step hook; on the
 * render thread that callback copies the fog and water uniforms into a mutex-guarded state and
 * then unhooks itself. WorldProbeReport returns an empty string until that copy exists, so its
 * caller has to ask again, and then adds the on-track objects. AutopopulatedReport needs no probe
 * and works from the object list alone.
 */
#include "programs/SmokeWorld.h"

#include <GL/glew.h>

#include <cstdint>
#include <mutex>
#include <sstream>

#include "core/Game.h"
#include "graphics/Shader.h"
#include "render/RaceStepProbe.h"
#include "world/WorldObject.h"
#include "world/WorldObjectMaterial.h"
#include "world/WorldObjectType.h"

namespace {

struct WorldProbeState {
    std::mutex mutex;
    bool read = false;
    float fog[4][3] = {};
    int water = -1;
};

WorldProbeState& State() {
    static WorldProbeState state;
    return state;
}

// Render thread.
void OnRaceStep(const char* label) {
    if (std::string(label) != "draw world objects") return;
    Game* game = Game::Get();
    if (!game || !game->m_StandardShader || !game->m_TrackLinesShader) return;
    WorldProbeState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.read) return;
    const GLuint standard = game->m_StandardShader->m_ShaderProgram;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "FogColors[" + std::to_string(i) + "]";
        // The values come from the program object itself, so the shader need not be bound; an
        // array element is looked up by its own name, FogColors[0] to FogColors[3].
        glGetUniformfv(standard, glGetUniformLocation(standard, name.c_str()), state.fog[i]);
    }
    const GLuint lines = game->m_TrackLinesShader->m_ShaderProgram;
    glGetUniformiv(lines, glGetUniformLocation(lines, "hasWaterLevel"), &state.water);
    state.read = true;
    g_RaceStepProbe.store(nullptr, std::memory_order_release);
}

}  // namespace

void StartWorldProbe() { g_RaceStepProbe.store(&OnRaceStep, std::memory_order_release); }

std::string WorldProbeReport(Game& game) {
    WorldProbeState& state = State();
    std::ostringstream out;
    {
        // This lock ends with its block, before the world object lock is taken, so the two are not
        // held together here.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.read) return "";
        out << "race smoke world: FogColors";
        for (const auto& fog : state.fog) out << " " << fog[0] << "," << fog[1] << "," << fog[2];
        out << " hasWaterLevel " << state.water << " on-track";
    }
    std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
    for (const auto& object : game.m_WorldObjects) {
        if (!object || !object->onTrack) continue;
        out << " [" << object->m_Type->Name << " repeat " << object->repeat << " interval "
            << object->repeatBeatInterval << " disabled";
        for (size_t i = 0; i < object->m_Materials.size(); ++i)
            if (!object->m_Materials[i]->Enabled) out << " " << i;
        out << "]";
    }
    return out.str();
}

std::string AutopopulatedReport(Game& game) {
    std::lock_guard<std::recursive_mutex> lock(game.m_WorldObjectsMutex);
    uint64_t hash = 1469598103934665603ull;
    // Xor, then multiply, byte by byte: the result depends on order, so the same objects listed
    // differently give another hash.
    auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const auto& object : game.m_AutopopulatedObjects) {
        if (!object || !object->m_Type) continue;
        mix(object->m_Type->Name.data(), object->m_Type->Name.size());
        const glm::vec3 p = object->m_PositionTimeline.m_Timeline.ValueAt(Position(0.0f));
        mix(&p.x, sizeof(float) * 3);
    }
    std::ostringstream out;
    // The count goes out before std::hex and so stays decimal; it includes null or untyped
    // entries, which the hash skips.
    out << "autopopulated " << game.m_AutopopulatedObjects.size() << " positions " << std::hex << hash;
    return out.str();
}
