#pragma once
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <type_traits>

#include "platform/MathKit.h"

class EditableTimelineBase;

// The world's vector values in files and in the parameter editor's text:
// positions, Euler angles and scales (vec3), colours (vec4, r g b a) and
// rotations (x y z w). JSON arrays hold numbers only; text is what the editor
// shows and accepts.
nlohmann::json Vec3ToJson(const glm::vec3& v);
nlohmann::json Vec4ToJson(const glm::vec4& c);
nlohmann::json QuatToJson(const math::Quat& q);
// None unless the value is an array of exactly the right length of numbers.
std::optional<glm::vec3> JsonToVec3(const nlohmann::json& j);
std::optional<glm::vec4> JsonToVec4(const nlohmann::json& j);
std::optional<math::Quat> JsonToQuat(const nlohmann::json& j);

// "1.000, 2.500, -3.000".
std::string Vec3ToText(const glm::vec3& v);
// Three comma-separated numbers; any other count gives zero, a part that does
// not read gives 0 for its component.
glm::vec3 TextToVec3(const std::string& text);
// The rotation as X, Y, Z Euler angles in degrees.
std::string QuatToText(const math::Quat& q);
// Any part count but three gives the identity.
math::Quat TextToQuat(const std::string& text);

// Eight lowercase hex digits, each component rounded and limited to 255.
std::string ColorToHexText(const glm::vec4& c);
// Eight lowercase hex digits, each component cut towards zero and kept to its
// low 8 bits (the colour menu's form).
std::string ColorToHex(const glm::vec4& c, float divisor);
// Up to four hex pairs r g b a, alpha `factor` when absent, each component
// scaled by `factor`. A pair that starts without a hex digit throws
// std::invalid_argument.
glm::vec4 HexToColor(const std::string& text, float factor);

// Whether a timeline animates: two or more keys, or one key off beat 0.
bool IsKeyframed(const EditableTimelineBase& timeline);

// The value types the world's timelines add to float and bool.
template <typename T>
inline constexpr bool kIsWorldValue =
    std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4> || std::is_same_v<T, math::Quat>;

// The same conversions chosen by type, for the timeline templates.
inline std::string WorldValueToText(const glm::vec3& v) { return Vec3ToText(v); }
inline std::string WorldValueToText(const glm::vec4& c) { return ColorToHexText(c); }
inline std::string WorldValueToText(const math::Quat& q) { return QuatToText(q); }
template <typename T>
T WorldValueFromText(const std::string& text) {
    if constexpr (std::is_same_v<T, glm::vec3>) return TextToVec3(text);
    else if constexpr (std::is_same_v<T, glm::vec4>) return HexToColor(text, 1.0f);
    else return TextToQuat(text);
}
nlohmann::json WorldValueToJson(const glm::vec3& v);
nlohmann::json WorldValueToJson(const glm::vec4& c);
nlohmann::json WorldValueToJson(const math::Quat& q);
template <typename T>
std::optional<T> WorldValueFromJson(const nlohmann::json& j) {
    if constexpr (std::is_same_v<T, glm::vec3>) return JsonToVec3(j);
    else if constexpr (std::is_same_v<T, glm::vec4>) return JsonToVec4(j);
    else return JsonToQuat(j);
}
// All components 0: the quaternion too is (0, 0, 0, 0), not the identity.
template <typename T>
T WorldValueZero() {
    if constexpr (std::is_same_v<T, math::Quat>) return math::MakeQuat(0.0f, 0.0f, 0.0f, 0.0f);
    else return T(0.0f);
}
// From a to b by t: per component, rotations along the shorter arc.
inline glm::vec3 WorldValueBlend(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }
inline glm::vec4 WorldValueBlend(const glm::vec4& a, const glm::vec4& b, float t) { return a + (b - a) * t; }
inline math::Quat WorldValueBlend(const math::Quat& a, const math::Quat& b, float t) { return math::Slerp(a, b, t); }
