/*
 * Reads typed members out of parsed JSON and writes bindings back into it. Each reader looks its
 * member up, tests the JSON type and hands back either the converted value or the caller's
 * default. The scalar and binding readers go through a lookup that accepts a value of whatever
 * type, while the vector readers use a stricter one that can raise. Two conversions are shared:
 * numbers bound for an int are held to its range, and numbers bound for a float are refused when
 * too large.
 */
#include "core/JsonHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Logger.h"

using nlohmann::json;

namespace {

// The member under key, or null when j is no object or has no such member.
const json* FindMember(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// The vector readers look the member up like the library's index operator: a null
// value reads as an empty object, any other non-object raises its type error.
const json* VectorMember(const json& j, const char* key) {
    if (j.is_null()) return nullptr;
    if (!j.is_object()) (void)j[key];  // raises type_error for a string index
    return FindMember(j, key);
}

// A double beyond a float's range has no float to become (converting it is
// undefined): such a member is logged and read as absent.
bool FitsFloat(const json& number, const char* key) {
    // Integers need no test: even the largest 64-bit one, about 1.8e19, is far below a float's
    // limit of about 3.4e38.
    if (!number.is_number_float()) return true;
    const double d = number.get<double>();
    // NaN passes because a float can hold it. 1e39 does not, and neither does an infinity.
    if (std::isnan(d) || std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())) return true;
    Logger::Get() << "JSON member \"" << key << "\" holds " << d << ", beyond a float; using the default\n";
    return false;
}

// All or nothing: a missing member, an array of another length or one element too large for a
// float gives the whole default, never a mix of read and default components.
template <int N>
glm::vec<N, float> ReadVector(const json& j, const char* key, const glm::vec<N, float>& defaultValue) {
    const json* m = VectorMember(j, key);
    if (!m || !m->is_array() || m->size() != N) return defaultValue;
    glm::vec<N, float> v;
    for (int i = 0; i < N; ++i) {
        const json& element = (*m)[static_cast<size_t>(i)];
        if (!FitsFloat(element, key)) return defaultValue;
        // A string, null or nested element passes the float check, which looks at floating-point
        // numbers only, and raises the library's type error here; a boolean reads as 1 or 0.
        v[i] = element.get<float>();
    }
    return v;
}

}  // namespace

int JsonNumberToInt(const json& number) {
    // The range is tested before the cast, since casting a double outside int's range is
    // undefined. So 2.9 gives 2, -2.9 gives -2, 3e9 gives 2147483647, and NaN, which has no
    // nearest int, gives 0.
    if (number.is_number_float()) {
        double d = number.get<double>();
        if (std::isnan(d)) return 0;
        if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
        if (d <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
        return static_cast<int>(d);
    }
    // Must come before the integer test, which is also true for unsigned values: read as int64_t,
    // 9223372036854775808 would turn negative and clamp to the lowest int instead of the highest.
    if (number.is_number_unsigned())
        return static_cast<int>(std::min<uint64_t>(number.get<uint64_t>(), std::numeric_limits<int>::max()));
    if (number.is_number_integer())
        return static_cast<int>(std::clamp<int64_t>(number.get<int64_t>(), std::numeric_limits<int>::min(),
                                                    std::numeric_limits<int>::max()));
    // Reached only by values that are not numbers: a boolean converts to 0 or 1, anything else
    // raises a type error. The readers below test the type first and don't get here.
    return number.get<int>();
}

// Fractions are accepted and cut, so 2.7 reads as 2; JsonGetIntegerOr gives the default for it
// instead.
int JsonGetIntOr(const json& j, const char* key, int defaultValue) {
    const json* m = FindMember(j, key);
    return m && m->is_number() ? JsonNumberToInt(*m) : defaultValue;
}

int JsonGetIntegerOr(const json& j, const char* key, int defaultValue) {
    const json* m = FindMember(j, key);
    return m && m->is_number_integer() ? JsonNumberToInt(*m) : defaultValue;
}

bool JsonGetBoolOr(const json& j, const char* key, bool defaultValue) {
    const json* m = FindMember(j, key);
    return m && m->is_boolean() ? m->get<bool>() : defaultValue;
}

float JsonGetFloatOr(const json& j, const char* key, float defaultValue) {
    const json* m = FindMember(j, key);
    // The order matters: the float check logs, so it runs only for a member that exists and is a
    // number.
    return m && m->is_number() && FitsFloat(*m, key) ? m->get<float>() : defaultValue;
}

double JsonGetDoubleOr(const json& j, const char* key, double defaultValue) {
    const json* m = FindMember(j, key);
    return m && m->is_number() ? m->get<double>() : defaultValue;
}

std::optional<float> JsonGetFloat(const json& j, const char* key) {
    const json* m = FindMember(j, key);
    if (m && m->is_number() && FitsFloat(*m, key)) return m->get<float>();
    return std::nullopt;
}

std::optional<std::string> JsonGetOptionalString(const json& j, const char* key) {
    const json* m = FindMember(j, key);
    if (m && m->is_string()) return m->get<std::string>();
    return std::nullopt;
}

glm::vec2 JsonGetVec2Or(const json& j, const char* key, const glm::vec2& defaultValue) {
    return ReadVector<2>(j, key, defaultValue);
}

glm::vec3 JsonGetVec3Or(const json& j, const char* key, const glm::vec3& defaultValue) {
    return ReadVector<3>(j, key, defaultValue);
}

glm::vec4 JsonGetVec4Or(const json& j, const char* key, const glm::vec4& defaultValue) {
    return ReadVector<4>(j, key, defaultValue);
}

KeyBinding JsonReadKeyBinding(const json& settings, const char* name, const KeyBinding& defaultValue) {
    const json* m = FindMember(settings, name);
    if (!m || !m->is_object()) return defaultValue;
    KeyBinding b;
    b.key = JsonGetIntOr(*m, "key", defaultValue.key);
    b.alt = JsonGetBoolOr(*m, "alt", defaultValue.alt);
    b.ctrl = JsonGetBoolOr(*m, "ctrl", defaultValue.ctrl);
    b.shift = JsonGetBoolOr(*m, "shift", defaultValue.shift);
    return b;
}

// The default also fills in field by field: an object holding only "direction" keeps the default's
// mouseButton.
MouseBinding JsonReadMouseBinding(const json& settings, const char* name, const MouseBinding& defaultValue) {
    const json* m = FindMember(settings, name);
    if (!m || !m->is_object()) return defaultValue;
    MouseBinding b;
    b.mouseButton = JsonGetIntOr(*m, "mouseButton", defaultValue.mouseButton);
    b.direction = JsonGetIntOr(*m, "direction", defaultValue.direction);
    return b;
}

void JsonSetInt(json& settings, const char* name, int value) {
    // The library's index operator would turn a null value into an object; the test leaves null as
    // it is.
    if (settings.is_object()) settings[name] = value;
}

void JsonWriteKeyBinding(json& settings, const char* name, const KeyBinding& binding) {
    if (!settings.is_object()) return;
    json b = json::object();
    b["key"] = binding.key;
    if (binding.alt) b["alt"] = true;
    if (binding.ctrl) b["ctrl"] = true;
    if (binding.shift) b["shift"] = true;
    // Replaces the whole member, so nothing from an earlier binding under this name stays behind.
    settings[name] = std::move(b);
}

void JsonWriteMouseBinding(json& settings, const char* name, const MouseBinding& binding) {
    if (!settings.is_object()) return;
    settings[name] = json{{"direction", binding.direction}, {"mouseButton", binding.mouseButton}};
}
