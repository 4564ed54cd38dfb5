#include "render/ParticleKinds.h"

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "render/ParticleModel.h"

using nlohmann::json;

std::vector<std::unique_ptr<ParticleInfo>> g_ParticleInfos;
std::map<std::string, ParticleInfo*> g_ParticleInfoByName;

ParticleModelInfo::ParticleModelInfo() = default;
ParticleModelInfo::~ParticleModelInfo() = default;

namespace {

// More instances than this per entry would let one line of the file eat the
// memory at every spawn.
constexpr int32_t kMaxCount = 10000;
constexpr int kMaxFrames = 1000;

// Each reader keeps the default unless the key holds exactly the right shape.
void ReadFloat(const json& object, const char* key, float& out) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_number()) out = it->get<float>();
}

void ReadBool(const json& object, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_boolean()) out = it->get<bool>();
}

void ReadString(const json& object, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) out = it->get<std::string>();
}

// Exactly n numbers.
bool ReadNumbers(const json& value, size_t n, float* out) {
    if (!value.is_array() || value.size() != n) return false;
    for (const json& element : value)
        if (!element.is_number()) return false;
    for (size_t i = 0; i < n; ++i) out[i] = value[i].get<float>();
    return true;
}

template <typename Vec>
void ReadVec(const json& object, const char* key, Vec& out) {
    const auto it = object.find(key);
    float values[4];
    if (it != object.end() && ReadNumbers(*it, static_cast<size_t>(Vec::length()), values))
        for (int i = 0; i < Vec::length(); ++i) out[i] = values[i];
}

// Two inner arrays of three numbers: the low and the high corner.
bool ReadRange(const json& object, const char* key, math::Vec3& low, math::Vec3& high) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 2) return false;
    float a[3], b[3];
    if (!ReadNumbers((*it)[0], 3, a) || !ReadNumbers((*it)[1], 3, b)) return false;
    low = math::Vec3(a[0], a[1], a[2]);
    high = math::Vec3(b[0], b[1], b[2]);
    return true;
}

ParticleState ReadState(const json& object) {
    ParticleState state;
    if (!object.is_object()) return state;
    ReadFloat(object, "time", state.m_Time);
    ReadFloat(object, "alpha", state.m_Alpha);
    ReadFloat(object, "alphaAdd", state.m_AlphaAdd);
    ReadFloat(object, "uniformScale", state.m_UniformScale);
    ReadRange(object, "setTranslationVelocityRange", state.m_VelocityLow, state.m_VelocityHigh);
    if (ReadRange(object, "setTranslationRange", state.m_PositionLow, state.m_PositionHigh))
        state.m_HasPositionRange = true;
    ReadFloat(object, "setTranslationAcceleration", state.m_Acceleration);
    if (const auto it = object.find("setRotationSpeedEulerPc"); it != object.end() && it->is_array()) {
        state.m_HasRotationSpeed = true;
        float values[3];
        if (ReadNumbers(*it, 3, values)) state.m_RotationSpeed = math::Vec3(values[0], values[1], values[2]);
    }
    ReadVec(object, "uvOffset", state.m_UvOffset);
    ReadVec(object, "uvScale", state.m_UvScale);
    ReadVec(object, "uvRandomOffset", state.m_UvRandomOffset);
    for (int i = 0; i < 4; ++i)
        if (std::abs(state.m_UvRandomOffset[i]) > 0.001f) state.m_HasUvRandomOffset = true;
    return state;
}

// A picture path of the file, below the data folder; refused (false) when it
// would leave it.
bool SetTexturePath(Bitmap& bitmap, const json& object, const char* key, Logger& log) {
    std::string path;
    ReadString(object, key, path);
    if (path.empty() || !bitmap.m_Path.empty()) return true;
    if (FileSystem::ResolvePath(path, nullptr, "").empty()) {
        log << "\t\trefused " << key << " path " << path << "\n";
        return false;
    }
    bitmap.SetSourceString(path, false);
    return true;
}

// One model object; null (with its log line) when the entry is left out.
std::unique_ptr<ParticleModelInfo> ReadModel(const json& object, const std::vector<std::string>& tags,
                                             const std::string& kind, Logger& log) {
    log << "\t\tnew model info \n";
    if (!object.is_object()) {
        log << "\t\tmodel info of " << kind << " is not an object, left out\n";
        return nullptr;
    }
    auto info = std::make_unique<ParticleModelInfo>();
    ReadVec(object, "diffuseColor", info->m_DefaultDiffuseColor);
    ReadVec(object, "emissiveColor", info->m_DefaultEmissiveColor);
    if (const auto states = object.find("states"); states != object.end() && states->is_array())
        for (const json& state : *states) info->m_States.push_back(ReadState(state));
    log << "\t\tread " << info->m_States.size() << " states\n";
    // The animation needs a state to stand in; an entry without one is left out.
    if (info->m_States.empty()) {
        log << "\t\tmodel info of " << kind << " has no states, left out\n";
        return nullptr;
    }
    for (size_t i = 0; i + 1 < info->m_States.size(); ++i) {
        info->m_States[i].m_SegmentLength = info->m_States[i + 1].m_Time - info->m_States[i].m_Time;
        if (info->m_States[i].m_SegmentLength < 0.0f)
            log << "\t\tstates of " << kind << " fall in time at state " << (i + 1) << "\n";
    }

    std::string path;
    ReadString(object, "model", path);
    float frames = 1.0f;
    ReadFloat(object, "frames", frames);
    log << "\t\tloading model file " << path << "\n";
    info->m_Model = std::make_unique<ParticleModel>();
    const std::string resolved = path.empty() ? std::string() : FileSystem::ResolvePath(path, nullptr, "");
    // A path that leaves the data folder or more frames than any effect has
    // load nothing, and the entry goes as a model that did not load.
    if (!resolved.empty() && frames >= 0.0f && frames <= static_cast<float>(kMaxFrames)) {
        info->m_Model->Load(resolved, static_cast<int>(frames), nullptr, false);
        info->m_Model->RecalculateNormals();
        info->m_Model->AddTags(tags);
    } else if (frames > static_cast<float>(kMaxFrames)) {
        log << "\t\t" << static_cast<long long>(frames) << " frames is more than " << kMaxFrames << "\n";
    }
    log << "\t\tcreated ParticleModel " << path << " size " << info->m_Model->m_Data.size() << "\n";
    if (info->m_Model->m_Data.empty() && info->m_Model->m_Frames.empty()) {
        log << "\t\tParticleModel didn't load!  trashing this one\n";
        return nullptr;
    }

    float count = 1.0f;
    ReadFloat(object, "count", count);
    if (count < 0.0f) {
        log << "\t\tcount " << static_cast<long long>(count) << " of " << kind << " read as 0\n";
        count = 0.0f;
    } else if (count > static_cast<float>(kMaxCount)) {
        log << "\t\tcount " << static_cast<long long>(count) << " of " << kind << " read as " << kMaxCount << "\n";
        count = static_cast<float>(kMaxCount);
    }
    info->m_Count = static_cast<int32_t>(count);
    SetTexturePath(info->m_Model->m_DiffuseBitmap, object, "diffuse", log);
    SetTexturePath(info->m_Model->m_EmissiveBitmap, object, "emissive", log);
    ReadBool(object, "faceForward", info->m_FaceForward);
    return info;
}

std::unique_ptr<ParticleInfo> ReadKind(const json& object, Logger& log) {
    auto info = std::make_unique<ParticleInfo>();
    ReadString(object, "name", info->m_Name);
    ReadFloat(object, "duration", info->m_Duration);
    ReadBool(object, "followBeats", info->m_FollowBeats);
    ReadBool(object, "depthMask", info->m_DepthMask);
    ReadBool(object, "depthTest", info->m_DepthTest);
    ReadBool(object, "inWorld", info->m_InWorld);
    ReadBool(object, "reduceFlashing", info->m_ReduceFlashing);
    log << "\tloading particle info " << info->m_Name << "\n";
    std::set<std::string> tagSet;
    if (const auto categories = object.find("assetCategories"); categories != object.end() && categories->is_array()) {
        for (const json& category : *categories) {
            if (category.is_string()) tagSet.insert(category.get<std::string>());
            else log << "\t\tasset category of " << info->m_Name << " is not a string, left out\n";
        }
    }
    const std::vector<std::string> tags(tagSet.begin(), tagSet.end());
    if (const auto models = object.find("models"); models != object.end() && models->is_array())
        for (const json& model : *models)
            if (auto entry = ReadModel(model, tags, info->m_Name, log)) info->m_Models.push_back(std::move(entry));
    return info;
}

}  // namespace

void ClearParticleInfos() {
    g_ParticleInfoByName.clear();
    g_ParticleInfos.clear();
}

const ParticleInfo* FindParticleInfo(const std::string& name) {
    const auto it = g_ParticleInfoByName.find(name);
    return it == g_ParticleInfoByName.end() ? nullptr : it->second;
}

void LoadParticlesJsonText(const std::string& text) {
    Logger& log = Logger::Get();
    json root;
    std::istringstream in(text);
    if (!FileSystem::LoadJsonFile(in, root)) {
        log << "\tparticles.json is not JSON\n";
        return;
    }
    log << "\tread json\n";
    const json* particles = nullptr;
    if (root.is_object())
        if (const auto it = root.find("particles"); it != root.end() && it->is_array()) particles = &*it;
    if (!particles) {
        GetScreenChannel() << "particles isnt array";
        log << "\tparticles isn't array\n";
        return;
    }
    log << "\tgood\n";
    for (const json& element : *particles) {
        if (!element.is_object()) {
            log << "\tparticle info that is not an object, left out\n";
            continue;
        }
        std::unique_ptr<ParticleInfo> info = ReadKind(element, log);
        g_ParticleInfoByName[info->m_Name] = info.get();
        g_ParticleInfos.push_back(std::move(info));
    }
}

void LoadParticlesJson() {
    Logger& log = Logger::Get();
    ClearParticleInfos();
    log << "digging up particles\n";
    const Game* game = Game::Get();
    const std::string assets = game ? game->m_AssetFolder : std::string();
    const std::string path = assets + FileSystem::ResolvePath("Songs\\particles.json", nullptr, "");
    log << "\tloading " << path << "\n";
    std::stringstream stream;
    if (!FileSystem::ReadFileToStream(stream, path)) {
        log << "failed to load particles\n";
        GetDebugChannel() << "failed to load particles.json";
        return;
    }
    log << "\tloaded " << path << "\n";
    LoadParticlesJsonText(stream.str());
}
