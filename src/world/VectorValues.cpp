/*
 * Converts vectors, quaternions and colours to and from JSON arrays, comma-separated text and hex
 * strings, and tells whether a timeline really changes over time. The JSON readers are strict and
 * return nothing for a wrong length or a non-number. The text readers are lenient and fall back to
 * zeros or the identity rotation, while the hex reader throws on a pair without digits. The
 * functions share no state.
 */
#include "world/VectorValues.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "song/EditableTimelineBase.h"
#include "ui/TextHelpers.h"

namespace {

// On failure part of out may already be written: [1, 2, "x"] stores two numbers and then returns
// false. Callers must drop the buffer in that case.
bool ReadNumbers(const nlohmann::json& j, size_t count, float* out) {
    if (!j.is_array() || j.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// strtof's reading: leading blanks skipped, stops at the first character that
// is not part of the number; nothing read or out of the float range gives 0.
float ReadPart(const std::string& part) {
    const char* begin = part.c_str();
    char* end = nullptr;
    // strtof leaves errno alone on success, so an old ERANGE would turn a good number into 0.
    errno = 0;
    const float value = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) return 0.0f;
    return value;
}

// Only the number of parts can fail; a part that is no number becomes 0, so "1, x, 3" reads as 1,
// 0, 3.
bool ReadThree(const std::string& text, float* out) {
    std::vector<std::string> parts;
    SplitString(text, ',', parts);
    if (parts.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) out[i] = ReadPart(parts[i]);
    return true;
}

// The mask keeps the value to two digits, which with the ending zero fill the buffer: 300 is 0x12c
// and gives "2c".
void AppendHexByte(std::string& text, unsigned value) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", value & 0xffu);
    text += pair;
}

}  // namespace

nlohmann::json Vec3ToJson(const glm::vec3& v) {
    return nlohmann::json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
}

nlohmann::json Vec4ToJson(const glm::vec4& c) {
    return nlohmann::json::array(
        {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b), static_cast<double>(c.a)});
}

// Writes x, y, z, w; JsonToQuat takes the four numbers in the same order, so change both together.
nlohmann::json QuatToJson(const math::Quat& q) {
    return nlohmann::json::array(
        {static_cast<double>(q.x), static_cast<double>(q.y), static_cast<double>(q.z), static_cast<double>(q.w)});
}

nlohmann::json WorldValueToJson(const glm::vec3& v) { return Vec3ToJson(v); }
nlohmann::json WorldValueToJson(const glm::vec4& c) { return Vec4ToJson(c); }
nlohmann::json WorldValueToJson(const math::Quat& q) { return QuatToJson(q); }

std::optional<glm::vec3> JsonToVec3(const nlohmann::json& j) {
    float v[3];
    if (!ReadNumbers(j, 3, v)) return std::nullopt;
    return glm::vec3(v[0], v[1], v[2]);
}

std::optional<glm::vec4> JsonToVec4(const nlohmann::json& j) {
    float v[4];
    if (!ReadNumbers(j, 4, v)) return std::nullopt;
    return glm::vec4(v[0], v[1], v[2], v[3]);
}

std::optional<math::Quat> JsonToQuat(const nlohmann::json& j) {
    float v[4];
    if (!ReadNumbers(j, 4, v)) return std::nullopt;
    return math::MakeQuat(v[0], v[1], v[2], v[3]);
}

std::string Vec3ToText(const glm::vec3& v) {
    // Three fixed decimals: the game's FloatToString cuts trailing digits, which
    // would write 1 for 1.0.
    char text[160];
    // The largest float has 39 digits before the point, so each number needs at most 44 characters
    // with sign and decimals. Three of them with separators and the ending zero take 137.
    std::snprintf(text, sizeof text, "%.3f, %.3f, %.3f", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

glm::vec3 TextToVec3(const std::string& text) {
    float v[3];
    if (!ReadThree(text, v)) return glm::vec3(0.0f);
    return glm::vec3(v[0], v[1], v[2]);
}

// Written as Euler angles in degrees with three decimals, so TextToQuat gets back a rounded
// rotation and not the exact one.
std::string QuatToText(const math::Quat& q) {
    return Vec3ToText(math::QuatToEulerXYZ(q) * math::kDegreesPerRadian);
}

math::Quat TextToQuat(const std::string& text) {
    float v[3];
    if (!ReadThree(text, v)) return math::IdentityQuat();
    return math::EulerXYZToQuat(glm::vec3(v[0], v[1], v[2]) / math::kDegreesPerRadian);
}

// Clamps and rounds each channel: 0.5 becomes 127.5, then 128, written "80", and 1.5 gives "ff".
std::string ColorToHexText(const glm::vec4& c) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The channel must come first in std::min: a NaN there is passed on, and the isnan test
        // below then catches it.
        float v = std::min(c[i] * 255.0f, 255.0f);
        // NaN and negative components give 0 rather than an undefined cast.
        const long rounded = std::isnan(v) ? 0 : std::lround(std::max(v, 0.0f));
        AppendHexByte(text, static_cast<unsigned>(rounded));
    }
    return text;
}

// Cuts where ColorToHexText rounds, and does not clamp: with divisor 1, 0.5 gives 127 or "7f", and
// 2.0 gives 510, whose low byte is "fe". A zero divisor leads to 0.
std::string ColorToHex(const glm::vec4& c, float divisor) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const double v = static_cast<double>(c[i]) / static_cast<double>(divisor) * 255.0;
        // Out of the int range (or NaN) the cast would be undefined; 0 then.
        const int cut = std::isfinite(v) && std::fabs(v) < 2147483647.0 ? static_cast<int>(v) : 0;
        AppendHexByte(text, static_cast<unsigned>(cut));
    }
    return text;
}

// "ff80" with factor 1 gives red 1, green about 0.5, blue 0 and alpha 1. Alpha starts at the
// factor, so six digits leave it there; a fourth pair is scaled like the others. An odd last
// character and anything past eight are ignored.
glm::vec4 HexToColor(const std::string& text, float factor) {
    glm::vec4 color(0.0f, 0.0f, 0.0f, factor);
    if (text.size() < 2) return color;
    const size_t pairs = std::min<size_t>(4, text.size() / 2);
    for (size_t k = 0; k < pairs; ++k) {
        const std::string pair = text.substr(2 * k, 2);
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end == pair.c_str()) throw std::invalid_argument("not a hex colour: " + text);
        color[static_cast<glm::length_t>(k)] = static_cast<float>(value) / 255.0f * factor;
    }
    return color;
}

// A single node at beat 0 is just a constant value and does not count, but a single node at beat 4
// does.
bool IsKeyframed(const EditableTimelineBase& timeline) {
    const size_t count = timeline.NodeCount();
    if (count == 0) return false;
    if (count >= 2) return true;
    // A NaN position counts as off beat 0.
    return !(const_cast<EditableTimelineBase&>(timeline).GetNode(0)->GetPosition().value == 0.0f);
}
