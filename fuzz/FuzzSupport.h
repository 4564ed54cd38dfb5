#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Game;

// What every fuzz target shares: one temporary folder per process as the working
// folder and the game's asset folder, a Game installed as the global one, and the
// log muted (KORVANE_FUZZ_LOG=1 keeps it, in logs/ of that folder, to study one input).
namespace fuzz {

// Sets everything up on the first call; later calls return at once.
void Init();
// The temporary folder, ending in '/'.
const std::string& Root();
// The installed game (asset folder = Root(), "stop" instrument made).
Game& TheGame();

// Writes the bytes to Root() + relative, making its folders. False when it cannot.
bool Write(const std::string& relative, const uint8_t* data, size_t size);
// Removes Root() + relative (file or folder) if present.
void Remove(const std::string& relative);

// The input parsed as JSON the way the game's loaders parse files; false when it
// is not JSON (or nests too deeply).
bool ParseJson(const uint8_t* data, size_t size, nlohmann::json& out);

}  // namespace fuzz
