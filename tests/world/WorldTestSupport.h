/*
 * Gives world tests a Game with a world editor behind g_Game and set-piece registries in a known
 * state. The constructor clears the registries before it builds the Game, and the destructor
 * clears them again, so one test's types do not reach the next. AddType then fills the registries
 * with small types. The state is global, so two fixtures alive at once would overwrite each
 * other's.
 */
#pragma once
#include <memory>
#include <string>

#include "core/Game.h"
#include "editors/WorldEditor.h"
#include "world/SetPieces.h"
#include "world/WorldObjectType.h"

// A Game with a world editor and empty set-piece registries (the editor's
// "Simdeck" aside, or all six built-in environments when asked), emptied
// again afterwards.
class WorldFixture {
public:
    explicit WorldFixture(bool builtInEnvironments = false) {
        Clear();
        m_Game = std::make_unique<Game>();
        g_Game = m_Game.get();
        m_Game->m_WorldEditor = std::make_unique<WorldEditor>();
        if (builtInEnvironments) return;
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        // Runs after the editor is built, because the editor's own Simdeck entry is the one to
        // keep.
        std::erase_if(g_Environments, [](const auto& entry) { return entry.first != "Simdeck"; });
    }
    ~WorldFixture() {
        // The Game is destroyed while g_Game still points to it, and the registries are emptied
        // last.
        m_Game.reset();
        g_Game = nullptr;
        Clear();
    }

    // A type under a source id with `models` models of one triangle each, the
    // models registered as the type's own.
    static WorldObjectType* AddType(const std::string& name, const std::string& source, int models = 0) {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        auto type = std::make_shared<WorldObjectType>();
        type->Name = name;
        type->m_SourceId = source;
        for (int i = 0; i < models; ++i) {
            auto model = std::make_unique<Model>(4);
            for (int v = 0; v < 3; ++v) {
                Model::Data vertex;
                // The z value tells the models apart: 3 for model 0, 4 for model 1.
                vertex.position = math::Vec3(1.0f + static_cast<float>(v), 2.0f, 3.0f + static_cast<float>(i));
                vertex.normal = math::Vec3(0.5f, 0.5f, 0.0f);
                vertex.uv = math::Vec2(0.25f, 0.75f);
                vertex.color = math::Vec4(0.1f, 0.2f, 0.3f, 1.0f);
                model->m_Data.push_back(vertex);
            }
            SetPieceModel entry;
            entry.model = model.get();
            entry.name = name + " model " + std::to_string(i);
            // Red grows by 0.1 per model, and model 1 alone flashes on the beat.
            entry.material.m_ColorTimeline.m_Timeline.SetValue(Position(0.0f), glm::vec4(0.1f * i, 1, 0, 1), 2);
            entry.material.BeatFlash = i == 1;
            type->m_SetPieceModels.push_back(std::move(entry));
            type->m_Models.push_back(model.get());
            // The registry takes ownership here, so the raw pointers above have to be taken before
            // the move empties model.
            g_SetPieceModels.push_back({std::move(model), type.get()});
        }
        g_SetPieceTypes.push_back(type);
        return type.get();
    }

    static void Clear() {
        UnloadSetPieces(false, "");
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments.clear();
    }

    std::unique_ptr<Game> m_Game;
};
