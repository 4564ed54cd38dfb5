/*
 * Holds the interpolation names and the tolerant JSON readers that Timeline::FromJson uses for
 * each node, so one bad field falls back or is clamped instead of ending the load.
 */
#include "song/Timeline.h"

#include <limits>

#include "core/Logger.h"

const char* const g_InterpolationTypeNames[kInterpolationTypeCount] = {"Default", "Linear",  "Cosine",
                                                                       "None",    "Ease In", "Ease Out"};

namespace timelinejson {

double NumberOr(const nlohmann::json& object, const char* key, double fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

int IntOr(const nlohmann::json& object, const char* key, int fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    if (it->is_number_integer()) {
        // Capped while still unsigned: 2^63 cast straight to int64_t would turn negative and clamp
        // to INT32_MIN instead of INT32_MAX.
        int64_t v = it->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT32_MAX))
                                             : it->get<int64_t>();
        return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }
    double d = it->get<double>();
    // NaN would pass through the clamp unchanged, and converting it to int is undefined.
    if (!std::isfinite(d)) return fallback;
    return static_cast<int>(std::clamp(d, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

Position ReadPosition(double beats, const char* where) {
    if (Position::IsInRange(beats)) return Position(static_cast<float>(beats));
    Logger::Get() << "Position out of range in " << where << ": " << beats << " (clamped)\n";
    // NaN compares false with everything, so without this test it would take the lowest() branch
    // below.
    if (std::isnan(beats)) return Position(0.0f);
    return Position(beats > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
}

}  // namespace timelinejson
