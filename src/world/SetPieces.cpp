#include "world/SetPieces.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>

#include "core/FileSystem.h"
#include "core/Logger.h"

std::vector<SetPieceEntry> g_SetPieceTypes;
std::vector<SetPieceEntry> g_Environments;
std::mutex g_SetPiecesMutex;

namespace {

void Drop(std::vector<SetPieceEntry>& list, bool keepSource, const std::string& source) {
    if (!keepSource) {
        list.clear();
        return;
    }
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const SetPieceEntry& e) { return !e.m_Source.empty() && e.m_Source != source; }),
               list.end());
}

void Add(std::vector<SetPieceEntry>& list, const nlohmann::json& root, const char* key, const std::string& source) {
    auto it = root.find(key);
    if (it == root.end() || !it->is_array()) return;
    for (const auto& element : *it) {
        if (!element.is_object()) continue;
        auto name = element.find("Name");
        if (name == element.end() || !name->is_string()) continue;
        list.push_back({name->get<std::string>(), source});
    }
}

}  // namespace

void UnloadSetPieces(bool keepSource, const std::string& source) {
    std::lock_guard<std::mutex> lock(g_SetPiecesMutex);
    Drop(g_SetPieceTypes, keepSource, source);
    Drop(g_Environments, keepSource, source);
}

void LoadSetPiecesJson(const std::string& path, const std::string& source) {
    std::stringstream stream;
    if (!FileSystem::ReadFileToStream(stream, path)) return;
    nlohmann::json root;
    if (!FileSystem::LoadJsonFile(stream, root) || !root.is_object()) {
        Logger::Get() << "LoadSetPiecesJson() could not read " << path << "\n";
        return;
    }
    std::lock_guard<std::mutex> lock(g_SetPiecesMutex);
    Add(g_SetPieceTypes, root, "SetPieces", source);
    Add(g_Environments, root, "Environments", source);
}
