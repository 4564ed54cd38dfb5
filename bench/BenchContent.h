#pragma once
// The game's own shader files and particle kinds for the benchmarks that draw
// from a folder of their own: linked from this checkout's content/, so a bench
// draws with the programs and kinds a race draws with.
#include <cstdint>
#include <filesystem>
#include <string>

#include "render/ParticleKinds.h"

// Links content/`relative` to the same place below `folder`, in place of what
// stood there. False when the link cannot be made.
inline bool LinkGameContent(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    namespace fs = std::filesystem;
    const fs::path content = fs::path(__FILE__).parent_path().parent_path() / "content";
    std::error_code ec;
    fs::create_directories((folder / relative).parent_path(), ec);
    fs::remove_all(folder / relative, ec);
    fs::create_symlink(content / relative, folder / relative, ec);
    return !ec;
}

// The shader folder: without it the programs read from files (the standard,
// particle and track-line ones) do not build and their draws draw nothing.
inline bool LinkGameShaders(const std::filesystem::path& folder) {
    return LinkGameContent(folder, std::filesystem::path("Objects") / "Shaders");
}

// The game's Songs/particles.json, linked into `folder` (the game's asset
// folder, with the particle meshes and pictures written in it) and read by the
// game's loader, as the start-up load reads it. False when the link cannot be
// made.
inline bool LoadGameParticleKinds(const std::filesystem::path& folder) {
    if (!LinkGameContent(folder, std::filesystem::path("Songs") / "particles.json")) return false;
    LoadParticlesJson();
    return true;
}

// The loaded kind `name` with `instances` to its one model entry, or null when
// there is no such kind.
inline ParticleInfo* GameParticleKind(const std::string& name, int32_t instances) {
    const auto it = g_ParticleInfoByName.find(name);
    if (it == g_ParticleInfoByName.end() || it->second->m_Models.size() != 1) return nullptr;
    it->second->m_Models[0]->m_Count = instances;
    return it->second;
}
