// What a mission tells the race start: its rivals, the players' looks and the
// rivals' accuracy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "campaign/MissionNode.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/SongData.h"
#include "race/Judgement.h"

namespace {

const nlohmann::json* MissionKey(const nlohmann::json& mission, const char* key) {
    if (!mission.is_object()) return nullptr;
    auto it = mission.find(key);
    return it == mission.end() || it->is_null() ? nullptr : &*it;
}

// An integer value: an integer number, or a float without a fraction.
bool ReadWholeNumber(const nlohmann::json& value, int64_t& out) {
    if (value.is_number_integer()) {
        out = value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT32_MAX))
                                         : value.get<int64_t>();
        return true;
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 2147483647.0) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    return false;
}

int RivalTypeByName(const std::string& name) {
    static const char* const kNames[] = {"racer", "blocker", "attacker", "stayAhead", "patrol"};
    for (int i = 0; i < 5; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

// A finite seconds value, or the default with a log line.
float ReadSeconds(const nlohmann::json& mission, const char* key, float fallback) {
    const nlohmann::json* value = MissionKey(mission, key);
    if (!value) return fallback;
    if (value->is_number()) {
        const double d = value->get<double>();
        if (std::isfinite(d) && std::fabs(d) < 1.0e6) return static_cast<float>(d);
    }
    Logger::Get() << "mission \"" << key << "\" is not a finite number of seconds: " << fallback << " instead\n";
    return fallback;
}

}  // namespace

void MissionNode::ReadRaceSetup(const nlohmann::json& mission) {
    Logger& log = Logger::Get();
    m_NumRivals = 0;
    if (const nlohmann::json* value = MissionKey(mission, "numrivals")) {
        int64_t n = 0;
        if (!ReadWholeNumber(*value, n) || n < 0) {
            log << "mission \"numrivals\" is not a count: no rivals\n";
        } else if (n > 64) {
            // More rivals than the sound sources and the screen can take.
            log << "mission \"numrivals\" " << static_cast<int>(n) << " is more than 64: 64 rivals\n";
            m_NumRivals = 64;
        } else {
            m_NumRivals = static_cast<int32_t>(n);
        }
    }
    m_RivalType = 0;
    if (const nlohmann::json* value = MissionKey(mission, "rivaltype")) {
        int64_t type = -1;
        if (value->is_string()) type = RivalTypeByName(value->get<std::string>());
        else if (!ReadWholeNumber(*value, type)) type = -1;
        if (type < 0 || type > 4) log << "mission \"rivaltype\" is unknown: racer\n";
        else m_RivalType = static_cast<int32_t>(type);
    }
    m_RivalsStartBehindSeconds = ReadSeconds(mission, "rivalsStartBehindSeconds", 0.0f);
    m_StayAheadStartOffsetSeconds = ReadSeconds(mission, "stayAheadRivalStartOffsetSeconds", 1.0f);
    m_RivalRigs.clear();
    if (const nlohmann::json* value = MissionKey(mission, "rivalRigs"); value && value->is_array()) {
        // A float entry is dropped, as the list holds only integers.
        for (const auto& entry : *value) {
            int64_t look = -1;
            if (!entry.is_number_integer() || !ReadWholeNumber(entry, look)) continue;
            // Beyond the table: a random look at the race start.
            m_RivalRigs.push_back(look >= 0 && look <= 12 ? static_cast<int32_t>(look) : -1);
        }
    }
    auto readFlag = [&](const char* key, bool& flag) {
        const nlohmann::json* value = MissionKey(mission, key);
        flag = value && value->is_boolean() && value->get<bool>();
    };
    readFlag("spawnDoctor", m_SpawnDoctor);
    readFlag("rankedRivals", m_RankedRivals);
    readFlag("reridodarevealshiddennotes", m_RevealsHiddenNotes);
    auto readInt = [&](const char* key, int32_t fallback) {
        const nlohmann::json* value = MissionKey(mission, key);
        int64_t n = fallback;
        if (value && (!ReadWholeNumber(*value, n) || n < INT32_MIN || n > INT32_MAX)) n = fallback;
        return static_cast<int32_t>(n);
    };
    m_PlayerRigSkin = readInt("playerRigSkin", 65535);
    m_PlayerRivalModel = readInt("playerRivalModel", -1);
}

float MissionNode::GetRivalAccuracy(int tier) const {
    // The rating's quarter gives the line from lo to hi; nothing clamps it.
    static constexpr float kLines[4][2] = {{0.575f, 0.66f}, {0.66f, 0.71f}, {0.725f, 0.8f}, {0.8f, 0.85f}};
    const float r = m_DifficultyRating;
    int quarter = 3;
    if (r <= 0.25f) quarter = 0;
    else if (r <= 0.5f) quarter = 1;
    else if (r <= 0.75f) quarter = 2;
    const float lo = kLines[quarter][0];
    const float hi = kLines[quarter][1];
    float a = lo + 4.0f * (r - 0.25f * static_cast<float>(quarter)) * (hi - lo);
    if (tier == 2 || tier == 3) a += (1.0f - a) * 0.3f;
    if (tier == 3) a += (1.0f - a) * 0.15f;
    // An ultra race on a long expert song: the rivals miss in proportion to
    // its notes beyond 500.
    if (tier == 3 && m_SongDifficulty[3] == 4 && m_Song) {
        const int count = m_Song->GetNoteCount(4);
        if (count > 500) {
            GetDebugChannel() << "accuracy was: " << a << "\n";
            const float m = RivalMissChance(a) * static_cast<float>(count) / 500.0f;
            a = RivalSkillFromMissChance(m);
            GetDebugChannel() << "rival accuracy: " << a << "\n";
        }
    }
    return a;
}
