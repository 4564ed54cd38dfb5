#pragma once
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "core/InputBindings.h"

// Member readers that test the member's JSON type and fall back to a default, so
// an incomplete or older file never fails to load. Only the vector readers raise:
// on a non-object value or on an element that is not a number or boolean.

int JsonGetIntOr(const nlohmann::json& j, const char* key, int defaultValue);
// Integers only: 1.0 does not count.
int JsonGetIntegerOr(const nlohmann::json& j, const char* key, int defaultValue);
bool JsonGetBoolOr(const nlohmann::json& j, const char* key, bool defaultValue);
float JsonGetFloatOr(const nlohmann::json& j, const char* key, float defaultValue);
double JsonGetDoubleOr(const nlohmann::json& j, const char* key, double defaultValue);
std::optional<float> JsonGetFloat(const nlohmann::json& j, const char* key);
std::optional<std::string> JsonGetOptionalString(const nlohmann::json& j, const char* key);
glm::vec2 JsonGetVec2Or(const nlohmann::json& j, const char* key, const glm::vec2& defaultValue);
glm::vec3 JsonGetVec3Or(const nlohmann::json& j, const char* key, const glm::vec3& defaultValue);
glm::vec4 JsonGetVec4Or(const nlohmann::json& j, const char* key, const glm::vec4& defaultValue);
KeyBinding JsonReadKeyBinding(const nlohmann::json& settings, const char* name, const KeyBinding& defaultValue);
MouseBinding JsonReadMouseBinding(const nlohmann::json& settings, const char* name,
                                  const MouseBinding& defaultValue);

// Writers; each does nothing unless settings is an object.
void JsonSetInt(nlohmann::json& settings, const char* name, int value);
// {"key": k} plus "alt", "ctrl", "shift": true for the modifiers that are set.
void JsonWriteKeyBinding(nlohmann::json& settings, const char* name, const KeyBinding& binding);
void JsonWriteMouseBinding(nlohmann::json& settings, const char* name, const MouseBinding& binding);

// A JSON number as an int, truncated toward zero and held to the int range.
int JsonNumberToInt(const nlohmann::json& number);
