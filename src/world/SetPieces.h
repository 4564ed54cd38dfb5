#pragma once
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Model;
class WorldObject;
class WorldObjectMaterial;
class WorldObjectType;
struct Transform;

// A loaded set-piece model (or its mirror image) with the type that first
// loaded it.
struct OwnedSetPieceModel {
    std::unique_ptr<Model> model;
    WorldObjectType* owner = nullptr;
    // The resolved file name that identifies the model; empty for a refused one.
    std::string path;
};

// Where a set piece's model file is looked for.
struct SetPiecePath {
    std::string path;
    // A track's folder: the path is used as it stands, not below the data folder.
    bool inTrackFolder = false;
    // The name would leave the track's folder.
    bool refused = false;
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
// Drops one track's set pieces the way UnloadSetPieces drops other tracks'.
void DropSetPiecesOf(const std::string& sourceId);
// Reads a SetPieces.json under a source id (empty for the game's own), first
// dropping what an earlier read of that track left. A missing file adds
// nothing; parse and type errors are thrown to the caller, what was read
// before them staying.
void LoadSetPiecesJson(const std::string& path, const std::string& sourceId);
// A track's names are joined to its folder and must stay in it; the game's go
// below Objects\Materials\ or Objects\SetPieces\.
SetPiecePath ResolveSetPiecePath(const WorldObjectType& type, const std::string& name);
// The registered model loaded from that path, or null.
Model* FindLoadedModel(const std::string& path);
// The model of that file for a type: the one already loaded, else a new one
// (empty for a refused name), registered as the type's.
Model* LoadSetPieceModel(WorldObjectType& type, const std::string& fileName, Model* textureParent);
// The "Environments" array into g_Environments, then the water-blocker objects.
void ReadEnvironments(const nlohmann::json& environments);
// A material object of a set-piece file or a track's world block.
void MaterialFromJson(const nlohmann::json& material, WorldObjectMaterial& out);
