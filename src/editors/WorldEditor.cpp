#include "editors/WorldEditor.h"

#include <algorithm>

#include "core/Game.h"
#include "platform/Random.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"
#include "graphics/Shader.h"

namespace {

glm::vec3 Bytes(float r, float g, float b) { return glm::vec3(r, g, b) / 255.0f; }

}  // namespace

WorldEditor::WorldEditor() {
    // The front-end environment, until the built-in environments come with the
    // world editor's construction.
    auto simdeck = std::make_shared<Environment>();
    simdeck->Name = "Simdeck";
    simdeck->Skybox = FindWorldObjectType("Simdeck Skybox", "");
    simdeck->LightColor = glm::vec3(1.0f);
    simdeck->LightDirection = glm::vec3(0.0f, 1.0f, 0.0f);
    simdeck->FogColors[0] = Bytes(46, 43, 43);
    simdeck->FogColors[1] = Bytes(75, 86, 86);
    simdeck->FogColors[2] = Bytes(172, 182, 170);
    simdeck->FogColors[3] = Bytes(29, 45, 51);
    simdeck->m_UseInRandomWorlds = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_Environments["Simdeck"] = simdeck;
    }
    m_Environment.store(simdeck);
}

WorldEditor::~WorldEditor() { UnloadSetPieces(false, ""); }

void WorldEditor::LoadWorld(const nlohmann::json& root, Song* song) {
    (void)song;
    auto it = root.is_object() ? root.find("world") : root.end();
    m_WorldJson = root.is_object() && it != root.end() ? *it : nlohmann::json();
    // Water only where the block asks for it.
    m_ShowWater = false;
    m_WaterLevel.m_Nodes.clear();
    if (!m_WorldJson.is_object()) return;
    if (auto show = m_WorldJson.find("ShowWater"); show != m_WorldJson.end() && show->is_boolean())
        m_ShowWater = show->get<bool>();
    if (auto level = m_WorldJson.find("WaterLevel"); level != m_WorldJson.end()) m_WaterLevel.FromJson(*level, 0.0f);
}

std::shared_ptr<WorldEditor::Environment> WorldEditor::GetSimdeckEnvironment() {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    auto it = g_Environments.find("Simdeck");
    return it == g_Environments.end() ? nullptr : it->second;
}

void WorldEditor::RefreshSkyboxObject() {
    WorldObjectType* type = m_SkyboxType.load();
    if (!type)
        if (std::shared_ptr<Environment> environment = m_Environment.load()) type = environment->Skybox;
    if (m_SkyboxObject && m_SkyboxObject->m_Type == type) return;
    m_SkyboxObject = type ? CreateWorldObject(type, Transform{}, false) : nullptr;
}

void PostApplyEnvironmentEvent() {
    if (Game* game = Game::Get()) game->DoRendererEvent(RenderEvent_ApplyEnvironment, nullptr, false);
}

void WorldEditor::ApplyEnvironment() {
    Game* game = Game::Get();
    if (!game) return;
    RefreshSkyboxObject();
    if (const std::shared_ptr<Environment> e = m_Environment.load()) {
        for (Shader* shader : {game->m_StandardShader.get(), game->m_WaterShader.get()}) {
            if (!shader || !shader->Bind()) continue;
            shader->SetVec3("LightColor", e->LightColor);
            shader->SetVec3("LightDirection", e->LightDirection);
        }
        if (game->m_StandardShader && game->m_StandardShader->Bind())
            for (int i = 0; i < 4; ++i) {
                const std::string name = "FogColors[" + std::to_string(i) + "]";
                game->m_StandardShader->SetVec3(name.c_str(), e->FogColors[i]);
            }
    }
    if (game->m_TrackLinesShader && game->m_TrackLinesShader->Bind())
        game->m_TrackLinesShader->SetInt("hasWaterLevel", m_ShowWater ? 1 : 0);
    Shader::Unbind();
    game->m_ScreenStuff.RenderCubeMap();
}

void WorldEditor::AutopopulateWorld(Song* song) { (void)song; }

WorldEditor::RandomChoice WorldEditor::ChooseRandomEnvironment(const std::string& key) {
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
    if (!environments.empty()) choice.m_Environment = environments[pick(environments)];
    if (!skyboxes.empty()) choice.m_Skybox = skyboxes[pick(skyboxes)];
    return choice;
}

nlohmann::json WorldEditor::RandomWorldJson(const std::string& key) {
    const RandomChoice choice = ChooseRandomEnvironment(key);
    nlohmann::json world;
    if (choice.m_Environment) world["EnvironmentName"] = choice.m_Environment->Name;
    if (choice.m_Skybox) world["skybox"] = choice.m_Skybox->Name;
    return world;
}
