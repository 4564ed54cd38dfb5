#pragma once
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <vector>

class EditableTimelineBase;
class Song;
class WorldObject;
class WorldObjectMaterial;
class WorldObjectType;

// The most on-track repeats an object may ask for: "repeat" sizes placement lists.
constexpr int kMaxWorldObjectRepeat = 100000;

// A placed object of a world block, appended to the game's world; null when its
// set piece is not loaded. "onThisTrack" looks the set piece up among the song's own.
std::shared_ptr<WorldObject> ReadWorldObject(const nlohmann::json& object, Song* song);
// One element of a world block's "objects"; resizes the object's material list
// to its set piece's models.
nlohmann::json WriteWorldObject(WorldObject& object);
// Slot i for the model entry named by an element's "modelName"; slots no element
// names stay empty.
std::vector<std::unique_ptr<WorldObjectMaterial>> ReadObjectMaterials(const WorldObjectType& type,
                                                                      const nlohmann::json& materials);
nlohmann::json WriteObjectMaterials(const WorldObjectType& type,
                                    const std::vector<std::unique_ptr<WorldObjectMaterial>>& materials);
// A world parameter from the file's top level, else from the world block;
// false (and no keys) when neither has it.
bool LoadWorldParameter(EditableTimelineBase& timeline, const nlohmann::json& root, const nlohmann::json& world);
// A copy of a set piece's default material for an object.
std::unique_ptr<WorldObjectMaterial> CopyMaterial(const WorldObjectMaterial& source);
