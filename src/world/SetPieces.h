#pragma once
#include <mutex>
#include <string>
#include <vector>

// A set-piece type or an environment as far as song loading needs it: its name
// and the source that brought it in (empty for the game's own file, else the
// key of the track whose folder held it).
struct SetPieceEntry {
    std::string m_Name;
    std::string m_Source;
};

// The loaded set-piece types and environments.
extern std::vector<SetPieceEntry> g_SetPieceTypes;
extern std::vector<SetPieceEntry> g_Environments;
extern std::mutex g_SetPiecesMutex;

// keepSource true: drops the entries whose source is set and differs from
// `source`; false: drops them all.
void UnloadSetPieces(bool keepSource, const std::string& source);
// Reads the "SetPieces" and "Environments" of a SetPieces.json under `source`;
// a missing or broken file adds nothing.
void LoadSetPiecesJson(const std::string& path, const std::string& source);
