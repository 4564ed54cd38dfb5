#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

std::string g_Root;
// Made once and never destroyed. Function-local statics the Game uses (the
// narrator above all) come into being after any exit handler of ours and are
// destroyed before it; a Game destroyed at exit reached a narrator already gone.
Game* g_FuzzGame = nullptr;

void RemoveRoot() {
    std::error_code ec;
    if (!g_Root.empty()) fs::remove_all(g_Root, ec);
}

}  // namespace

void Init() {
    if (!g_Root.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_Root = pattern + "/";
    std::error_code ec;
    fs::current_path(pattern, ec);
    if (ec) std::abort();
    // Logging every input would fill the disk over a long run.
    const char* keepLog = std::getenv("KORVANE_FUZZ_LOG");
    if (!(keepLog && *keepLog == '1')) g_LoggerShutdown.store(true);
    std::atexit(RemoveRoot);
    g_FuzzGame = new Game();
    g_FuzzGame->m_AssetFolder = g_Root;
    g_Game = g_FuzzGame;
    g_FuzzGame->Initialize(g_Root.c_str());
}

const std::string& Root() { return g_Root; }

Game& TheGame() { return *g_FuzzGame; }

bool Write(const std::string& relative, const uint8_t* data, size_t size) {
    const fs::path path = fs::path(g_Root) / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

void Remove(const std::string& relative) {
    std::error_code ec;
    fs::remove_all(fs::path(g_Root) / relative, ec);
}

bool ParseJson(const uint8_t* data, size_t size, nlohmann::json& out) {
    std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    return FileSystem::LoadJsonFile(stream, out);
}

}  // namespace fuzz
