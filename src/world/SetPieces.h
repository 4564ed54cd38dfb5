#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Model;
class WorldObject;
class WorldObjectType;
struct Transform;

// A loaded set-piece model (or its mirror image) with the type that first
// loaded it.
struct OwnedSetPieceModel {
    std::unique_ptr<Model> model;
    WorldObjectType* owner = nullptr;
};

// The loaded set pieces. Changed by the world editor's construction and by song
// loading; every change and lookup holds g_SetPiecesMutex.
extern std::vector<std::shared_ptr<WorldObjectType>> g_SetPieceTypes;
extern std::vector<std::shared_ptr<WorldObjectType>> g_MaterialSetPieceTypes;
extern std::vector<OwnedSetPieceModel> g_SetPieceModels;
extern std::map<Model*, OwnedSetPieceModel> g_MirroredModels;
extern std::shared_ptr<WorldObject> g_WaterBlockerTop;
extern std::shared_ptr<WorldObject> g_WaterBlockerBottom;
extern std::recursive_mutex g_SetPiecesMutex;

// A new object of a type at a pose, appended to the game's list when asked.
// A null type makes nothing (logged).
std::shared_ptr<WorldObject> CreateWorldObject(WorldObjectType* type, const Transform& pose, bool addToWorld);
// The type of that name and source id (empty for the game's own), or null.
WorldObjectType* FindWorldObjectType(const std::string& name, const std::string& sourceId);
// keepOthers true (each song load): drops the set pieces of every track but
// `sourceId`, first taking their objects out of the world and the skybox
// choice off them; false (shutdown): drops them all.
void UnloadSetPieces(bool keepOthers, const std::string& sourceId);
// Reads the "SetPieces" and "Environments" of a SetPieces.json under a source
// id: each type's name, skybox, water-blocker and autogeneration flags, each
// environment's name. A missing or broken file adds nothing.
void LoadSetPiecesJson(const std::string& path, const std::string& sourceId);
