// The set-piece file: set-piece types, their models and materials, and the
// environments.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "editors/WorldEditor.h"
#include "platform/Paths.h"
#include "world/SetPieces.h"
#include "world/VectorValues.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

using nlohmann::json;

namespace {

// Stands for "the file gives no minZ": ModelHeights tests for exactly this value, so it must not
// pass through any arithmetic on the way. Its negative also serves there as the start of the
// search for a maximum.
constexpr float kNoMinZ = std::numeric_limits<float>::max();

// Returns a reference either into the object or to one static null, so lookups can be chained: a
// missing key or a non-object ends in a null that the is_array and is_string tests of the callers
// turn away. The reference lives only as long as the object, so do not pass a temporary.
const json& Member(const json& object, const char* key) {
    static const json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// A value of another type counts as missing and gives the fallback. An empty string that is
// present is returned as it is, so a "Text" of "" does not fall back to the name.
std::string StringOr(const json& object, const char* key, const std::string& fallback) {
    const json& value = Member(object, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

// Exactly three numbers; another length keeps the default, a non-number among
// three fails the read as a parse error does.
glm::vec3 ThreeNumbersOr(const json& object, const char* key, const glm::vec3& fallback) {
    const json& value = Member(object, key);
    if (!value.is_array() || value.size() != 3) return fallback;
    return glm::vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
}

// The hex colour of the text, alpha 1 where it has none, scaled by 1.24 with
// the alpha then set to 1.
glm::vec4 FadeColor(const json& object, const char* key) {
    // The scaled channels are not clamped: "ff8000" gives red 1.24, green 128 / 255 * 1.24 = about
    // 0.62 and blue 0. No text gives opaque black, while a pair without a hex digit makes
    // HexToColor throw, which ends the read of the file.
    const std::string text = StringOr(object, key, "");
    glm::vec4 colour = text.empty() ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : HexToColor(text, 1.0f);
    colour *= 1.24f;
    colour.a = 1.0f;
    return colour;
}

// The text after the last "/" up to the last "." after it.
std::string BaseName(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder name and cuts nothing: "a.b/tree" gives
    // "tree", and "a/tree.old.obj" gives "tree.old".
    const size_t end = dot == std::string::npos || dot < start ? fileName.size() : dot;
    return fileName.substr(start, end - start);
}

// Grows a sphere to enclose another: the other's near and far points on the
// line through both centres, in turn.
void EncloseSphere(Model::Sphere& sphere, const Model::Sphere& other) {
    const math::Vec3 between = other.centre - sphere.centre;
    const float length = glm::length(between);
    // Spheres with one centre have no line between them, and dividing by a zero length would give
    // NaN, so any fixed axis serves there.
    const math::Vec3 direction = length > 0.0f ? between / length : math::Vec3(1.0f, 0.0f, 0.0f);
    // With radius 1 at x = 0 and another of radius 1 at x = 4, the near point 3 moves the centre
    // to 1 and the radius to about 2. The far point 5 then moves them to about 2 and 3, which
    // spans -1 to 5.
    for (const math::Vec3& point : {other.centre - direction * other.radius, other.centre + direction * other.radius}) {
        const math::Vec3 offset = point - sphere.centre;
        const float distance = glm::length(offset);
        // Written as a negation so that a NaN distance is skipped too. It also keeps the division
        // by distance below away from zero, as the distance must exceed a radius that is not
        // negative.
        if (!(distance > sphere.radius)) continue;
        const float half = (distance - sphere.radius) * 0.5f;
        sphere.centre += offset / distance * half;
        // The small surplus keeps the point inside in spite of rounding.
        sphere.radius += half + 0.0001f;
    }
}

void EncloseBox(Model::Box& box, const Model::Box& other) {
    box.minimum = glm::min(box.minimum, other.minimum);
    box.maximum = glm::max(box.maximum, other.maximum);
}

// Measures the vertices in the model's own units, before the type's Scale. A model without
// vertices keeps the starting values, with highest far below lowest, so users of the heights must
// expect that.
WorldObjectType::Heights ModelHeights(const Model& model, float minZ) {
    WorldObjectType::Heights heights{-kNoMinZ, kNoMinZ};
    for (const Model::Data& vertex : model.m_Data) {
        heights.highest = std::max(heights.highest, vertex.position.z);
        heights.lowest = std::min(heights.lowest, vertex.position.z);
    }
    // A minZ from the file replaces the measured lowest point only; the highest is still the
    // measured one.
    if (minZ != kNoMinZ) heights.lowest = minZ;
    return heights;
}

// Under g_SetPiecesMutex.
void ReadSetPiece(const json& element, const std::string& sourceId) {
    // The type is filled in privately and enters the global lists at the end. Source id,
    // IsMaterial, Name, Scale and minZ have to be set before the model loop, since path
    // resolution, the log lines and the height measurement read them from the type.
    auto type = std::make_shared<WorldObjectType>();
    type->m_SourceId = sourceId;
    type->minZ = JsonGetFloatOr(element, "minZ", kNoMinZ);
    type->Gamma = JsonGetFloatOr(element, "Gamma", type->Gamma);
    type->IsMaterial = JsonGetBoolOr(element, "IsMaterial", type->IsMaterial);
    type->Scale = JsonGetFloatOr(element, "Scale", type->Scale);
    type->Name = StringOr(element, "Name", "");
    type->Text = StringOr(element, "Text", type->Name);
    type->StretchOverTrack = JsonGetBoolOr(element, "StretchOverTrack", false);
    type->AttachToTrack = JsonGetBoolOr(element, "AttachToTrack", false);
    type->DefaultRepeatInterval = JsonGetFloatOr(element, "DefaultRepeatInterval", type->DefaultRepeatInterval);
    type->CenteredOnTrack = JsonGetBoolOr(element, "CenteredOnTrack", false);
    type->WriteToDepthBuffer = JsonGetBoolOr(element, "WriteToDepthBuffer", true);
    type->IsSkyboxWaterBlockerTop = JsonGetBoolOr(element, "IsSkyboxWaterBlockerTop", type->IsSkyboxWaterBlockerTop);
    type->IsSkyboxWaterBlockerBottom =
        JsonGetBoolOr(element, "IsSkyboxWaterBlockerBottom", type->IsSkyboxWaterBlockerBottom);
    // Either water-blocker flag makes the type a skybox, even where the file sets IsSkybox to
    // false.
    type->IsSkybox = JsonGetBoolOr(element, "IsSkybox", type->IsSkybox) || type->IsSkyboxWaterBlockerTop ||
                     type->IsSkyboxWaterBlockerBottom;
    type->WaterBottomFadeColor = FadeColor(element, "WaterBottomFadeColor");
    type->WaterTopFadeColor = FadeColor(element, "WaterTopFadeColor");
    type->UseInAutogen = JsonGetBoolOr(element, "UseInAutogen", type->UseInAutogen);
    type->ShowInList = JsonGetBoolOr(element, "ShowInList", type->ShowInList);
    type->Large = JsonGetBoolOr(element, "Large", false);

    const json& models = Member(element, "Models");
    if (models.is_array()) {
        for (const json& entry : models) {
            // An entry that is skipped adds to none of the lists, and one that is kept adds one
            // element each to m_Models, m_SetPieceModels and m_ModelHeights. The same index
            // therefore means the same model in all three.
            if (!entry.is_object()) continue;
            const std::string fileName = StringOr(entry, "Filename", "");
            const std::string useTextures = StringOr(entry, "UseTextures", "");
            SetPieceModel piece;
            piece.name = StringOr(entry, "Name", BaseName(fileName));
            Model* parent = nullptr;
            if (!useTextures.empty()) {
                // UseTextures goes through the same path rule as Filename, so both spell a model
                // alike. The model it names must already be registered: an entry placed before the
                // one it refers to gets no parent.
                const SetPiecePath texturePath = ResolveSetPiecePath(*type, useTextures);
                parent = texturePath.refused ? nullptr : FindLoadedModel(texturePath.path);
                if (texturePath.refused)
                    Logger::Get() << "set piece " << type->Name << ": refused UseTextures " << useTextures << "\n";
            }
            // This may be a model that an earlier entry loaded from the same path. The settings
            // below are then written to the shared model: the last entry read decides the
            // strengths and the billboard flag, while a filter or shader set earlier stays unless
            // this entry names another.
            Model* model = LoadSetPieceModel(*type, fileName, parent);
            model->m_DefaultReflectiveStrength = JsonGetFloatOr(entry, "DefaultReflectiveStrength", 0.4f);
            model->m_DefaultSpecularStrength = JsonGetFloatOr(entry, "DefaultSpecularStrength", 0.5f);
            const std::string filtering = StringOr(entry, "TextureFiltering", "");
            if (filtering == "Nearest") model->m_GLTextureFiltering = GL_NEAREST;
            const std::string shader = StringOr(entry, "Shader", "");
            if (Game* game = Game::Get()) {
                if (shader == "FullBright") model->m_Shader = game->m_FullBrightShader.get();
                if (shader == "Skybox") model->m_Shader = game->m_SkyboxShader.get();
            }
            model->m_Billboard = JsonGetBoolOr(entry, "Billboard", false);
            const Model::Box box = model->GetBoundingBox(nullptr);
            const Model::Sphere sphere = model->GetBoundingSphere();
            // The first model sets the bounds outright. Merging it into the default values would
            // mix in an extent that belongs to no model.
            if (type->m_Models.empty()) {
                type->m_Bounds = box;
                type->m_BoundingSphere = sphere;
            } else {
                EncloseBox(type->m_Bounds, box);
                EncloseSphere(type->m_BoundingSphere, sphere);
            }
            if (JsonGetBoolOr(entry, "CollapseUVsToPoints", false)) model->CollapseUVsToPoints();
            MaterialFromJson(Member(entry, "Material"), piece.material);
            type->m_Models.push_back(model);
            piece.model = model;
            piece.RepeatBegin = JsonGetBoolOr(entry, "RepeatBegin", false);
            piece.RepeatEnd = JsonGetBoolOr(entry, "RepeatEnd", false);
            type->m_AnyRepeatBegin = type->m_AnyRepeatBegin || piece.RepeatBegin;
            type->m_AnyRepeatEnd = type->m_AnyRepeatEnd || piece.RepeatEnd;
            piece.AlignToWorld = JsonGetBoolOr(entry, "AlignToWorld", false);
            piece.AlignToWorldOffset = ThreeNumbersOr(entry, "AlignToWorldOffset", glm::vec3(0.0f));
            // The type's own flag is the default for each of its models, so one entry can differ
            // from the rest.
            piece.WriteToDepthBuffer = JsonGetBoolOr(entry, "WriteToDepthBuffer", type->WriteToDepthBuffer);
            type->m_SetPieceModels.push_back(std::move(piece));
            type->m_ModelHeights.push_back(ModelHeights(*model, type->minZ));
        }
    }
    // Scaled once, after all models are merged in; inside the loop the earlier models would be
    // scaled again with each further one.
    type->m_Bounds.minimum *= type->Scale;
    type->m_Bounds.maximum *= type->Scale;
    type->m_BoundingSphere.centre *= type->Scale;
    type->m_BoundingSphere.radius *= type->Scale;
    // Uses the scaled radius, so it has to follow the lines above. A radius up to 100 gives 1, 150
    // gives 1.5, and 200 or more gives 2.
    type->m_SizeFactor = 1.0f + std::clamp((type->m_BoundingSphere.radius - 100.0f) / 100.0f, 0.0f, 1.0f);
    type->m_LabelText = type->Text + (type->StretchOverTrack || type->AttachToTrack ? " [track]" : "");
    g_SetPieceTypes.push_back(type);
    // A material type is in both lists, which share ownership of it; dropping it means removing it
    // from both.
    if (type->IsMaterial) g_MaterialSetPieceTypes.push_back(type);
}

// The empty source id limits the lookup to the game's own types, and an unknown name leaves
// SetPiece null. Numbers missing from the file keep the defaults of the entry struct.
AutopopulationEntry ReadAutopopulationEntry(const json& element) {
    AutopopulationEntry entry;
    entry.SetPiece = FindWorldObjectType(StringOr(element, "SetPiece", ""), "");
    entry.MinSpacing = JsonGetFloatOr(element, "MinSpacing", entry.MinSpacing);
    entry.MaxSpacing = JsonGetFloatOr(element, "MaxSpacing", entry.MaxSpacing);
    entry.MinDistance = JsonGetFloatOr(element, "MinDistance", entry.MinDistance);
    entry.MaxDistance = JsonGetFloatOr(element, "MaxDistance", entry.MaxDistance);
    entry.m_CheckTrackClearance = true;
    return entry;
}

}  // namespace

// For a type with source id "T", the name "a.obj" becomes "T\a.obj"; for the game's own types
// IsMaterial picks the folder. The path is filled in even when the name is refused, so callers
// must test refused before they use it.
SetPiecePath ResolveSetPiecePath(const WorldObjectType& type, const std::string& name) {
    SetPiecePath resolved;
    resolved.inTrackFolder = !type.m_SourceId.empty();
    if (resolved.inTrackFolder) {
        // A track's names stay inside its folder.
        resolved.refused = !platform::IsContainedName(name);
        resolved.path = type.m_SourceId + "\\" + name;
    } else {
        resolved.path = (type.IsMaterial ? "Objects\\Materials\\" : "Objects\\SetPieces\\") + name;
    }
    return resolved;
}

// Compares whole strings, so another spelling of the same file counts as another model. The list
// keeps ownership, and the pointer is good only until the owning type's set pieces are dropped.
Model* FindLoadedModel(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    for (const OwnedSetPieceModel& entry : g_SetPieceModels)
        if (entry.path == path) return entry.model.get();
    return nullptr;
}

// The caller gets a borrowed pointer. A model found by path keeps its first owner and the textures
// it was loaded with, so textureParent matters only on the first load.
Model* LoadSetPieceModel(WorldObjectType& type, const std::string& fileName, Model* textureParent) {
    const SetPiecePath resolved = ResolveSetPiecePath(type, fileName);
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    if (!resolved.refused)
        if (Model* loaded = FindLoadedModel(resolved.path)) return loaded;
    auto model = std::make_unique<Model>(4);
    model->m_Name = resolved.path;
    if (resolved.refused) {
        // An empty model keeps the set piece's model list in step with its file.
        Logger::Get() << "set piece " << type.Name << ": refused Filename " << fileName << "\n";
    } else {
        // Loaded before it is registered: should this throw, the unique_ptr frees the model and
        // the list has no entry for it.
        model->Load(resolved.path, 1, textureParent, resolved.inTrackFolder);
        model->RecalculateNormals();
    }
    Model* raw = model.get();
    // The empty path keeps a refused model from being found by a later lookup, so each refused
    // entry gets an empty model of its own. Growth of the vector moves the unique_ptr but not the
    // model, so raw stays valid.
    g_SetPieceModels.push_back({std::move(model), &type, resolved.refused ? std::string() : resolved.path});
    return raw;
}

void MaterialFromJson(const json& material, WorldObjectMaterial& out) {
    out.Enabled = JsonGetBoolOr(material, "Enabled", true);
    auto& colour = out.m_ColorTimeline;
    // The key is switched for the FromJson call only. "Color" is preferred when it is an array,
    // and afterwards the key is "Color" whichever member was read.
    colour.m_Key = Member(material, "Color").is_array() ? "Color" : "replaceColor";
    colour.FromJson(material);
    colour.m_Key = "Color";
    colour.m_DisplayName = "replace color?";
    // These are set after FromJson so that they replace whatever it left in them.
    colour.m_Timeline.m_DefaultNode.m_Value = glm::vec4(0.0f);
    colour.m_AlternateDefault = glm::vec4(1.0f);
    colour.m_Step = glm::vec4(0.0f);
    const json& use = Member(material, "useReplaceColor");
    // Only an explicit false removes the nodes that were read; a missing or non-boolean flag keeps
    // them.
    if (use.is_boolean() && !use.get<bool>()) colour.m_Timeline.m_Nodes.clear();
    out.BeatFlash = JsonGetBoolOr(material, "BeatFlash", false);
    // Cleared first, so a missing or unknown material name leaves null and not the model of an
    // earlier read.
    out.m_MaterialModel = nullptr;
    const std::string name = StringOr(material, "Material", "");
    if (name.empty()) return;
    std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
    // A type with no model or several is passed over and the search goes on, since the material
    // can hold just one. The material type must have been read before the set piece that names it.
    for (const auto& type : g_MaterialSetPieceTypes)
        if (type->Name == name && type->m_Models.size() == 1) {
            out.m_MaterialModel = type->m_Models[0];
            return;
        }
}

// Has to run after the set pieces are registered, because skyboxes, autopopulation entries and
// blockers are found by name among the game's own types. The blockers are made even when there is
// no environments array.
void ReadEnvironments(const json& environments) {
    if (environments.is_array()) {
        for (const json& element : environments) {
            auto environment = std::make_shared<WorldEditor::Environment>();
            environment->Skybox = FindWorldObjectType(StringOr(element, "Skybox", ""), "");
            environment->Name = StringOr(element, "Name", "");
            environment->LightColor = ThreeNumbersOr(element, "LightColor", glm::vec3(1.0f));
            environment->LightDirection = ThreeNumbersOr(element, "LightDirection", glm::vec3(0.0f, 1.0f, 0.0f));
            // Halfway between the light colour and mid grey: a light channel of 1 gives 0.75, and
            // one of 0 gives 0.25.
            environment->m_BaseFogColor = (environment->LightColor + glm::vec3(0.5f)) / 2.0f;
            for (glm::vec3& fog : environment->FogColors) fog = environment->m_BaseFogColor;
            const json& fogs = Member(element, "FogColors");
            // The list counts only with exactly four entries. A single entry that is not an array
            // of three keeps the base colour, while the others still apply.
            if (fogs.is_array() && fogs.size() == 4)
                for (size_t i = 0; i < 4; ++i)
                    if (fogs[i].is_array() && fogs[i].size() == 3)
                        environment->FogColors[i] =
                            glm::vec3(fogs[i][0].get<float>(), fogs[i][1].get<float>(), fogs[i][2].get<float>());
            const json& autopopulation = Member(element, "Autopopulation");
            if (autopopulation.is_array())
                for (const json& entry : autopopulation)
                    environment->Autopopulation.push_back(ReadAutopopulationEntry(entry));
            std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
            // A later environment of the same name replaces the earlier one. std::move is only a
            // cast, so the name is still readable for the key before the assignment empties the
            // pointer.
            g_Environments[environment->Name] = std::move(environment);
        }
    }
    auto blocker = [](const char* name) -> std::shared_ptr<WorldObject> {
        // Tested here so that a file without blocker types gives null quietly; CreateWorldObject
        // would log each one.
        WorldObjectType* type = FindWorldObjectType(name, "");
        return type ? CreateWorldObject(type, Transform{}, true) : nullptr;
    };
    g_WaterBlockerTop = blocker("SkyboxWaterBlockerTop");
    g_WaterBlockerBottom = blocker("SkyboxWaterBlockerBottom");
}

void LoadSetPiecesJson(const std::string& path, const std::string& sourceId) {
    // A track's file is read anew on each load of it: its earlier read goes first.
    if (!sourceId.empty()) DropSetPiecesOf(sourceId);
    std::vector<uint8_t> bytes;
    // Cleared so that an old error code is not reported, and copied right after the read because
    // the calls that follow may change it. EIO stands in when the read fails without setting a
    // code.
    errno = 0;
    if (!FileSystem::ReadFile(path, bytes)) {
        const int error = errno;
        if (FileSystem::FileExists(path)) {
            Logger::Get() << "failed to load setpieces.json\n";
            GetScreenChannel() << "Error: " << std::strerror(error != 0 ? error : EIO);
        }
        return;
    }
    // Parse and type errors reach the caller, which reports them.
    const std::string text(bytes.begin(), bytes.end());
    // Checked on the raw text, before the parser builds anything from it.
    if (FileSystem::JsonNestingTooDeep(text))
        throw std::length_error("SetPieces.json nests deeper than " + std::to_string(FileSystem::kMaxJsonDepth) +
                                " levels");
    // The references taken by Member point into root, so it must stay alive until the environments
    // are read.
    const json root = json::parse(text);
    const json& pieces = Member(root, "SetPieces");
    // Returning here leaves the file's "Environments" unread as well.
    if (!pieces.is_array()) {
        GetScreenChannel() << "problem setpieces.json\n";
        return;
    }
    size_t types = 0;
    {
        // Held over the whole array, as ReadSetPiece requires, so a lookup from another thread
        // waits until the loop is done. The calls inside lock it again, which the recursive mutex
        // allows.
        std::lock_guard<std::recursive_mutex> lock(g_SetPiecesMutex);
        for (const json& element : pieces) {
            ReadSetPiece(element, sourceId);
            ++types;
        }
        uint64_t bytesUsed = 0;
        for (const OwnedSetPieceModel& entry : g_SetPieceModels) bytesUsed += entry.model->GetMemoryUsage();
        GetDebugChannel() << "all world object models size: " << bytesUsed << "\n";
    }
    const json& environments = Member(root, "Environments");
    ReadEnvironments(environments);
    Logger::Get() << "loaded " << types << " set pieces and " << (environments.is_array() ? environments.size() : 0)
                  << " environments from " << path << "\n";
}
