/*
 * Keeps the loaded set-piece types and models in global lists, makes world objects from the types,
 * and takes types out again when a song changes. World objects and model entries point to their
 * type without owning it, so removal follows a fixed order: find the types that go, take their
 * objects and skybox out of the world, then free the models and last the types. The lists are
 * guarded by one mutex, which a selective removal lets go of while it cleans the world.
 */
#include "world/SetPieces.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <sstream>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "editors/WorldEditor.h"
#include "render/RenderEvent.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

std::vector<std::shared_ptr<WorldObjectType>> g_SetPieceTypes;
std::vector<std::shared_ptr<WorldObjectType>> g_MaterialSetPieceTypes;
std::vector<OwnedSetPieceModel> g_SetPieceModels;
// Keyed by the address of the original model, so a mirror must not outlast its original: a new
// model could get the same address.
std::map<Model*, OwnedSetPieceModel> g_MirroredModels;
std::map<std::string, std::shared_ptr<WorldEditor::Environment>> g_Environments;
std::shared_ptr<WorldObject> g_WaterBlockerTop;
std::shared_ptr<WorldObject> g_WaterBlockerBottom;
// Recursive because functions that hold it call others that lock it too, such as LoadSetPieceModel
// calling FindLoadedModel.
std::recursive_mutex g_SetPiecesMutex;

std::shared_ptr<WorldObject> CreateWorldObject(WorldObjectType* type, const Transform& pose, bool addToWorld) {
    if (!type) {
        Logger::Get() << "CreateWorldObject() without a set-piece type: nothing made\n";
        return nullptr;
    }
    Transform normalised = pose;
    normalised.rotation = glm::normalize(pose.rotation);
    auto object = std::make_shared<WorldObject>();
    object->m_Type = type;
    object->SetTransform(normalised);
    object->m_BoundingSphere = type->m_BoundingSphere;
    object->m_BoundingSphere.centre += normalised.position;
    object->repeatBeatInterval = type->DefaultRepeatInterval;
    if (addToWorld) {
        if (Game* game = Game::Get()) {
            std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
            game->m_WorldObjects.push_back(object);
        }
    }
    object->m_Materials.clear();
    object->m_Materials.reserve(type->m_SetPieceModels.size());
    // One material per model entry in the same order, so an index fits both lists. Each object
    // owns its materials, while the material model is shared by pointer.
    for (const SetPieceModel& entry : type->m_SetPieceModels) {
        auto material = std::make_unique<WorldObjectMaterial>();
        material->Enabled = entry.material.Enabled;
        material->m_MaterialModel = entry.material.m_MaterialModel;
        material->m_ColorTimeline.CopyFrom(entry.material.m_ColorTimeline);
        material->BeatFlash = entry.material.BeatFlash;
        object->m_Materials.push_back(std::move(material));
    }
    object->m_OrientationTimeline.SetValue(Position(0.0f), math::IdentityQuat(), 0);
    return object;
}

WorldObjectType* FindWorldObjectType(const std::string& name, const std::string& sourceId) {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    // With two types of one name and source id, the one read first wins. The returned pointer is
    // borrowed and ends with the type.
    for (const auto& type : g_SetPieceTypes)
        if (type->Name == name && type->m_SourceId == sourceId) return type.get();
    return nullptr;
}

namespace {

// The world must let go of the types about to die before they do: the render
// thread draws the previous world's objects and its skybox while a song loads.
void ReleaseWorldHoldsOn(const std::set<const WorldObjectType*>& going) {
    Game* game = Game::Get();
    if (!game || going.empty()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(game->m_WorldObjectsMutex);
        // Looks only at the pointer value and never reads the type through it.
        auto dies = [&](const std::shared_ptr<WorldObject>& object) { return object && going.count(object->m_Type); };
        for (auto* list : {&game->m_WorldObjects, &game->m_AutopopulatedObjects})
            list->erase(std::remove_if(list->begin(), list->end(), dies), list->end());
    }
    WorldEditor* world = game->m_WorldEditor.get();
    if (!world) return;
    WorldObjectType* skybox = world->m_SkyboxType.load();
    if (!skybox || !going.count(skybox)) return;
    // Cleared before the refresh is asked for, so that a refresh reading the choice no longer
    // finds the dying type.
    world->m_SkyboxType.store(nullptr);
    // Waited for, outside the object lock that the render thread's drawing takes.
    if (game->m_RendererRunning.load(std::memory_order_acquire))
        game->DoRendererEvent(RenderEvent_ApplyEnvironment, nullptr, true);
    else
        world->RefreshSkyboxObject();
}

}  // namespace

namespace {

// Asks the predicate again after taking the lock a second time, because the lists may change while
// it is released. The predicate must therefore depend only on the type and give the same answer
// each time.
template <typename Goes>
void DropSetPieces(Goes goes, bool logOtherTracks) {
    std::set<const WorldObjectType*> going;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        for (const auto& type : g_SetPieceTypes)
            if (goes(type.get())) going.insert(type.get());
        for (const OwnedSetPieceModel& entry : g_SetPieceModels)
            if (entry.owner && goes(entry.owner)) going.insert(entry.owner);
    }
    ReleaseWorldHoldsOn(going);
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    size_t types = 0;
    for (const auto& type : g_SetPieceTypes) types += goes(type.get()) ? 1 : 0;
    // A modder sees in the log that another track's set pieces went.
    if (logOtherTracks && types > 0) Logger::Get() << "unloaded " << types << " set pieces of other tracks\n";
    // Runs backwards so that an erase does not shift entries still to be visited. Models go before
    // types because the predicate reads the owner's source id, which needs the owner alive.
    for (size_t i = g_SetPieceModels.size(); i-- > 0;) {
        OwnedSetPieceModel& entry = g_SetPieceModels[i];
        if (!entry.owner || !goes(entry.owner)) continue;
        // The mirror goes first, while the original's address is still at hand as its key.
        g_MirroredModels.erase(entry.model.get());
        g_SetPieceModels.erase(g_SetPieceModels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto* list : {&g_SetPieceTypes, &g_MaterialSetPieceTypes})
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const std::shared_ptr<WorldObjectType>& type) { return goes(type.get()); }),
                    list->end());
}

}  // namespace

void UnloadSetPieces(bool keepOthers, const std::string& sourceId) {
    // No predicate reads an owner here, so the types may be cleared before the models that point
    // to them.
    if (!keepOthers) {
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        g_SetPieceTypes.clear();
        g_MaterialSetPieceTypes.clear();
        g_MirroredModels.clear();
        g_SetPieceModels.clear();
        return;
    }
    // With "A" kept and types from "", "A" and "B", only those of "B" go; the game's own have an
    // empty id and stay.
    DropSetPieces(
        [&](const WorldObjectType* type) { return !type->m_SourceId.empty() && type->m_SourceId != sourceId; }, true);
}

void DropSetPiecesOf(const std::string& sourceId) {
    // An empty id would match the game's own set pieces and drop them all.
    if (sourceId.empty()) return;
    DropSetPieces([&](const WorldObjectType* type) { return type->m_SourceId == sourceId; }, false);
}
