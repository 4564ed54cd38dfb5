#include "editors/WorldEditor.h"

#include <algorithm>

#include "core/Game.h"
#include "platform/Random.h"
#include "world/SetPieces.h"
#include "graphics/Shader.h"

void WorldEditor::LoadWorld(const nlohmann::json& root, Song* song) {
    (void)song;
    auto it = root.is_object() ? root.find("world") : root.end();
    m_WorldJson = root.is_object() && it != root.end() ? *it : nlohmann::json();
    // Water only where the block asks for it.
    m_Environment.m_ShowWater = false;
    m_WaterLevel.m_Nodes.clear();
    if (!m_WorldJson.is_object()) return;
    if (auto show = m_WorldJson.find("ShowWater"); show != m_WorldJson.end() && show->is_boolean())
        m_Environment.m_ShowWater = show->get<bool>();
    if (auto level = m_WorldJson.find("WaterLevel"); level != m_WorldJson.end()) m_WaterLevel.FromJson(*level, 0.0f);
}

WorldEditor::Environment* WorldEditor::GetSimdeckEnvironment() {
    auto it = m_EnvironmentMap.find("Simdeck");
    return it == m_EnvironmentMap.end() ? nullptr : &it->second;
}

void PostApplyEnvironmentEvent() {
    if (Game* game = Game::Get()) game->DoRendererEvent(RenderEvent_ApplyEnvironment, nullptr, false);
}

void WorldEditor::ApplyEnvironment() {
    Game* game = Game::Get();
    if (!game) return;
    const Environment& e = m_Environment;
    for (Shader* shader : {game->m_StandardShader.get(), game->m_WaterShader.get()}) {
        if (!shader || !shader->Bind()) continue;
        shader->SetVec3("LightColor", e.m_LightColor);
        shader->SetVec3("LightDirection", e.m_LightDirection);
    }
    if (game->m_StandardShader && game->m_StandardShader->Bind())
        for (int i = 0; i < 4; ++i) {
            const std::string name = "FogColors[" + std::to_string(i) + "]";
            game->m_StandardShader->SetVec3(name.c_str(), e.m_FogColors[i]);
        }
    if (game->m_TrackLinesShader && game->m_TrackLinesShader->Bind())
        game->m_TrackLinesShader->SetInt("hasWaterLevel", e.m_ShowWater ? 1 : 0);
    Shader::Unbind();
    game->m_ScreenStuff.RenderCubeMap();
}

void WorldEditor::AutopopulateWorld(Song* song) { (void)song; }

WorldEditor::RandomChoice WorldEditor::ChooseRandomEnvironment(const std::string& key) {
    int32_t seed = 0;
    for (char c : key) seed += static_cast<int8_t>(c);
    platform::Srand(static_cast<uint32_t>(seed));
    std::vector<std::string> environments;
    {
        std::lock_guard<std::mutex> lock(g_SetPiecesMutex);
        for (const SetPieceEntry& entry : g_Environments)
            if (entry.m_Name != "Simdeck" && entry.m_Name != "Dark") environments.push_back(entry.m_Name);
    }
    std::sort(environments.begin(), environments.end());
    environments.erase(std::unique(environments.begin(), environments.end()), environments.end());
    RandomChoice choice;
    if (environments.size() == 1) choice.m_Environment = environments.front();
    if (environments.size() >= 2)
        choice.m_Environment =
            environments[static_cast<size_t>(platform::Rand()) % (environments.size() - 1)];
    return choice;
}

nlohmann::json WorldEditor::RandomWorldJson(const std::string& key) {
    const RandomChoice choice = ChooseRandomEnvironment(key);
    nlohmann::json world;
    if (!choice.m_Environment.empty()) world["EnvironmentName"] = choice.m_Environment;
    if (!choice.m_Skybox.empty()) world["skybox"] = choice.m_Skybox;
    return world;
}
