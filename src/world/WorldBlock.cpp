// Placed world objects and their materials as a track file's world block holds them.
#include "world/WorldBlock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "world/SetPieces.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

using nlohmann::json;

namespace {

// Yields one shared null value when `object` is no object or lacks the key, so callers test the
// type of the result and need no separate check for a missing member. Otherwise the reference
// points into `object` and lives no longer than it does.
const json& BlockMember(const json& object, const char* key) {
    static const json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// A missing member or one of another type leaves `out` as it was, so the value the object was made
// with stands. A number such as 1 does not count as true.
void ReadBlockBool(const json& object, const char* key, bool& out) {
    const json& value = BlockMember(object, key);
    if (value.is_boolean()) out = value.get<bool>();
}

void ReadBlockFloat(const json& object, const char* key, float& out) {
    const json& value = BlockMember(object, key);
    if (value.is_number()) out = value.get<float>();
}

// How many numbers one value of a world timeline holds.
size_t ValueWidth(const EditableTimelineBase& timeline) {
    if (dynamic_cast<const EditableVec3Timeline*>(&timeline)) return 3;
    if (dynamic_cast<const EditableVec4Timeline*>(&timeline) || dynamic_cast<const EditableQuatTimeline*>(&timeline))
        return 4;
    return 1;
}

// Width 1 means a bare number: [5] is not a value of width 1, while [1, 2, 3] is one of width 3
// but not of width 4.
bool IsValueOfWidth(const json& value, size_t width) {
    if (width == 1) return value.is_number();
    return value.is_array() && value.size() == width &&
           std::all_of(value.begin(), value.end(), [](const json& n) { return n.is_number(); });
}

// A timeline member of the world block holds one value or an array of keys;
// a key must be an object with a value of the timeline's type and, where given,
// a numeric position and kind. Anything else fails the read. (A member of
// another type is no timeline and leaves the default.)
void RequireTimelineKeys(const json& parent, const std::string& key, size_t width) {
    const json& member = BlockMember(parent, key.c_str());
    // An array of exactly `width` numbers is one constant value and passes here. With width 3, [1,
    // 2, 3] returns at once, while [1, 2] goes on to the loop, where 1 is no object and the read
    // fails. An empty array passes, as the loop finds no key to refuse.
    if (!member.is_array() || IsValueOfWidth(member, width)) return;
    for (const json& element : member) {
        bool good = element.is_object();
        if (good) {
            // The long name wins: with both "value" and "v" present only "value" is checked. With
            // neither, the shared null fails the width test.
            const json& value = element.contains("value") ? element["value"] : BlockMember(element, "v");
            good = IsValueOfWidth(value, width);
            for (const char* number : {"position", "p", "interpolationType", "i"})
                if (element.contains(number) && !element[number].is_number()) good = false;
        }
        if (!good) {
            std::string text = element.dump();
            if (text.size() > 80) text = text.substr(0, 77) + "...";
            throw std::invalid_argument("world timeline " + key + ": a key of the wrong shape: " + text);
        }
    }
}

void RequireTimelineKeys(const json& parent, const EditableTimelineBase& timeline) {
    RequireTimelineKeys(parent, timeline.m_Key, ValueWidth(timeline));
}

// Every timeline an object element holds, checked before the object is made,
// so a failed read leaves no half-read object behind.
void RequireObjectTimelineKeys(const json& object) {
    RequireTimelineKeys(object, "position", 3);
    // The same choice ReadWorldObject makes: a non-null "orientation" hides "eulerOrientation", so
    // only the member that will be read is checked.
    if (!BlockMember(object, "orientation").is_null()) RequireTimelineKeys(object, "orientation", 4);
    else RequireTimelineKeys(object, "eulerOrientation", 3);
    RequireTimelineKeys(object, "scale", 3);
    RequireTimelineKeys(object, "onTrackOffset", 1);
    const json& materials = BlockMember(object, "materials");
    if (!materials.is_array()) return;
    for (const json& material : materials)
        RequireTimelineKeys(material, BlockMember(material, "Color").is_array() ? "Color" : "replaceColor", 4);
}

// Rotation keys of older files become Euler keys in degrees.
void ReadOldOrientation(WorldObject& object, const json& source) {
    // A temporary timeline parses the quaternion keys, then each becomes an Euler key with the
    // same position and interpolation. A quarter turn about X becomes (90, 0, 0). The caller still
    // has to run RebuildOrientationKeys, since drawing reads quaternion keys derived from these
    // Euler keys.
    EditableQuatTimeline rotations("orientation", "Orientation", math::IdentityQuat(), math::IdentityQuat(),
                                   math::Quat(0.0f, 0.0f, 0.0f, 0.0f));
    rotations.FromJson(source);
    auto& euler = object.m_EulerOrientationTimeline.m_Timeline;
    euler.m_Nodes.clear();
    for (const auto& key : rotations.m_Timeline.m_Nodes)
        euler.m_Nodes.emplace_back(key.m_Position, math::QuatToEulerXYZ(key.m_Value) * math::kDegreesPerRadian,
                                   key.m_InterpolationType, false);
}

// The name of the first loaded material set piece whose one model is `model`.
std::string MaterialName(const Model* model) {
    if (!model) return {};
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    for (const auto& type : g_MaterialSetPieceTypes)
        if (type->m_Models.size() == 1 && type->m_Models[0] == model) return type->Name;
    return {};
}

}  // namespace

// Colour keys are copied into the new material's own timeline, while the material model stays
// shared with the source. Callers name the timeline afterwards with NameColorTimeline.
std::unique_ptr<WorldObjectMaterial> CopyMaterial(const WorldObjectMaterial& source) {
    auto material = std::make_unique<WorldObjectMaterial>();
    material->Enabled = source.Enabled;
    material->m_MaterialModel = source.m_MaterialModel;
    material->m_ColorTimeline.CopyFrom(source.m_ColorTimeline);
    material->BeatFlash = source.BeatFlash;
    return material;
}

bool LoadWorldParameter(EditableTimelineBase& timeline, const json& root, const json& world) {
    timeline.Clear();
    // Each place is checked just before it is read, so the world block's member goes unchecked
    // when the top level supplies the parameter. A badly shaped key throws std::invalid_argument
    // with the timeline already cleared.
    RequireTimelineKeys(root, timeline);
    if (timeline.FromJson(root)) return true;
    RequireTimelineKeys(world, timeline);
    if (timeline.FromJson(world)) return true;
    // Not found: no keys, so the timeline gives its default.
    timeline.Clear();
    return false;
}

std::vector<std::unique_ptr<WorldObjectMaterial>> ReadObjectMaterials(const WorldObjectType& type,
                                                                      const json& materials) {
    std::vector<std::unique_ptr<WorldObjectMaterial>> slots;
    if (!materials.is_array()) return slots;
    for (const json& element : materials) {
        const json& name = BlockMember(element, "modelName");
        const std::string modelName = name.is_string() ? name.get<std::string>() : std::string();
        const auto& entries = type.m_SetPieceModels;
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const SetPieceModel& m) { return m.name == modelName; });
        if (entry == entries.end()) continue;
        const size_t i = static_cast<size_t>(entry - entries.begin());
        // The index follows the set piece's models, not the file's order, and the list grows only
        // as far as the highest index named. For models A, B, C a file that names only B yields
        // two slots: an empty one and B's.
        if (slots.size() < i + 1) slots.resize(i + 1);
        auto material = std::make_unique<WorldObjectMaterial>();
        MaterialFromJson(element, *material);
        // Saves do not carry the flag: the set piece's holds.
        if (!BlockMember(element, "BeatFlash").is_boolean()) material->BeatFlash = entry->material.BeatFlash;
        // When two elements name the same model, the later one wins.
        slots[i] = std::move(material);
    }
    return slots;
}

json WriteObjectMaterials(const WorldObjectType& type, const std::vector<std::unique_ptr<WorldObjectMaterial>>& materials) {
    json out = json::array();
    for (size_t i = 0; i < materials.size(); ++i) {
        const WorldObjectMaterial* material = materials[i].get();
        const SetPieceModel* entry = i < type.m_SetPieceModels.size() ? &type.m_SetPieceModels[i] : nullptr;
        // An empty slot is written with the set piece's default, so the file names the model all
        // the same. A slot past the set piece's models has no such default and is skipped when
        // empty.
        if (!material && entry) material = &entry->material;
        if (!material) continue;
        json element;
        element["Enabled"] = material->Enabled;
        element["Color"] = material->m_ColorTimeline.m_Timeline.ToJson();
        element["modelName"] = entry ? entry->name : std::string();
        const std::string name = MaterialName(material->m_MaterialModel);
        if (!name.empty()) element["Material"] = name;
        out.push_back(std::move(element));
    }
    return out;
}

std::shared_ptr<WorldObject> ReadWorldObject(const json& object, Song* song) {
    const bool onThisTrack = BlockMember(object, "onThisTrack").is_boolean() && BlockMember(object, "onThisTrack").get<bool>();
    const std::string sourceId = onThisTrack && song && song->m_SongData ? song->m_SongData->m_Key : std::string();
    const json& typeName = BlockMember(object, "typename");
    WorldObjectType* type = FindWorldObjectType(typeName.is_string() ? typeName.get<std::string>() : std::string(), sourceId);
    if (!type) return nullptr;
    RequireObjectTimelineKeys(object);
    std::shared_ptr<WorldObject> result = CreateWorldObject(type, Transform{}, true);
    if (!result) return nullptr;
    WorldObject& o = *result;
    o.SetUpTimelines();
    o.m_PositionTimeline.FromJson(object);
    if (const json& old = BlockMember(object, "orientation"); !old.is_null()) ReadOldOrientation(o, object);
    else o.m_EulerOrientationTimeline.FromJson(object);
    o.m_ScaleTimeline.FromJson(object);
    o.m_OnTrackOffsetTimeline.FromJson(object);
    // Must follow the reads of both the Euler keys and the on-track offset, because the rotation
    // keys used in drawing and m_HasOnTrackOffset are derived from them.
    o.RebuildOrientationKeys();

    ReadBlockBool(object, "onTrack", o.onTrack);
    ReadBlockBool(object, "useTransformWhileOnTrack", o.useTransformWhileOnTrack);
    ReadBlockFloat(object, "trackPosition", o.trackPosition);
    if (const json& repeat = BlockMember(object, "repeat"); repeat.is_number()) {
        // The count sizes the placement lists: a file must not exhaust memory.
        const int asked = JsonNumberToInt(repeat);
        // For example, 250000 is held to 100000 and -3 to 0; each such change is logged.
        o.repeat = std::clamp(asked, 0, kMaxWorldObjectRepeat);
        if (o.repeat != asked)
            Logger::Get() << "world object " << type->Name << ": repeat " << asked << " held to " << o.repeat << "\n";
    }
    ReadBlockFloat(object, "repeatBeatInterval", o.repeatBeatInterval);
    ReadBlockBool(object, "flipped", o.flipped);
    ReadBlockBool(object, "flippedVertically", o.flippedVertically);
    ReadBlockBool(object, "mirrored", o.mirrored);
    ReadBlockBool(object, "mirroredVertically", o.mirroredVertically);
    ReadBlockBool(object, "centered", o.centered);

    auto slots = ReadObjectMaterials(*type, BlockMember(object, "materials"));
    // The list is replaced only when both have the same length, so each slot keeps matching the
    // model of its index. ReadObjectMaterials makes no slot beyond m_SetPieceModels, which keeps
    // the index below in range. After the loop no slot is empty, which the colour lookup in Draw
    // relies on.
    if (!slots.empty() && slots.size() == o.m_Materials.size()) {
        for (size_t i = 0; i < slots.size(); ++i) {
            // A model the file does not name keeps its set piece's material.
            if (!slots[i]) slots[i] = CopyMaterial(type->m_SetPieceModels[i].material);
            slots[i]->NameColorTimeline(type->m_SetPieceModels[i]);
        }
        o.m_Materials = std::move(slots);
    }
    return result;
}

json WriteWorldObject(WorldObject& object) {
    const WorldObjectType& type = *object.m_Type;
    json out;
    out["typename"] = type.Name;
    out["position"] = object.m_PositionTimeline.m_Timeline.ToJson();
    // Rotations are written as Euler keys only, so an object read from an old "orientation" member
    // is saved in the newer form.
    out["eulerOrientation"] = object.m_EulerOrientationTimeline.m_Timeline.ToJson();
    out["scale"] = object.m_ScaleTimeline.m_Timeline.ToJson();
    out["onTrackOffset"] = object.m_OnTrackOffsetTimeline.m_Timeline.ToJson();
    if (!type.m_SourceId.empty()) out["onThisTrack"] = true;
    // The track settings are written only for an object on the track; one off the track reads back
    // with whatever CreateWorldObject gave it.
    if (object.onTrack) {
        out["onTrack"] = true;
        if (object.useTransformWhileOnTrack) out["useTransformWhileOnTrack"] = true;
        out["trackPosition"] = object.trackPosition;
        out["repeat"] = object.repeat;
        out["repeatBeatInterval"] = object.repeatBeatInterval;
        out["flipped"] = object.flipped;
        out["flippedVertically"] = object.flippedVertically;
        out["mirrored"] = object.mirrored;
        out["mirroredVertically"] = object.mirroredVertically;
        out["centered"] = object.centered;
    }
    auto& materials = object.m_Materials;
    const size_t models = type.m_SetPieceModels.size();
    // Brings the list to exactly one filled slot per model, changing the object itself: with three
    // models, one slot grows to three and five shrink to three. WriteObjectMaterials then writes
    // one element for each model.
    if (materials.size() > models) materials.resize(models);
    // Missing slots take the set piece's material.
    for (size_t i = 0; i < models; ++i) {
        if (i >= materials.size()) materials.push_back(nullptr);
        if (!materials[i]) {
            materials[i] = CopyMaterial(type.m_SetPieceModels[i].material);
            materials[i]->NameColorTimeline(type.m_SetPieceModels[i]);
        }
    }
    out["materials"] = WriteObjectMaterials(type, materials);
    return out;
}
