/*
 * Moves limiter settings between LimiterSettings and JSON, with a set of defaults on both sides.
 * Reading goes band by band through NumberOr, which puts the default in place of an unusable
 * field. Writing first builds each band and compares it with its default, then stores the bands
 * together if one of them differs, so an unchanged block costs no keys.
 */
#include "audio/LimiterSettings.h"

#include <nlohmann/json.hpp>

namespace {

// In the order of kLow, kMid and kHigh: the loops below use one index for both these keys and
// m_Bands.
constexpr const char* kBandKeys[3] = {"lowLimiter", "midLimiter", "highLimiter"};

// A number of any kind under the key of an object, else the default.
double NumberOr(const nlohmann::json& object, const char* key, double fallback) {
    // A band that FromJson has just added as null stops here, so its five fields take the
    // defaults.
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

}  // namespace

LimiterSettings LimiterSettings::GameDefaults() {
    LimiterSettings s;
    s.m_Bands[kLow].limitLoudness = 0.63;
    s.m_Bands[kLow].attackSeconds = 0.006;
    s.m_Bands[kMid].limitLoudness = 0.5;
    s.m_Bands[kMid].attackSeconds = 0.002;
    s.m_Bands[kHigh].limitLoudness = 0.55;
    // Must be set explicitly, since a Band is constructed with 0.004.
    s.m_Bands[kHigh].attackSeconds = 0.0;
    return s;
}

void LimiterSettings::FromJson(LimiterSettings& settings, nlohmann::json& json, const LimiterSettings& defaults) {
    for (int i = 0; i < 3; ++i) {
        // operator[] adds a missing member as null, and raises the type error
        // on a block that is neither an object nor null.
        nlohmann::json& band = json[kBandKeys[i]];
        // A band of the wrong type fails the same way the block does.
        if (!band.is_null() && !band.is_object()) (void)band["limitLoudness"];
        const Band& d = defaults.m_Bands[i];
        Band& b = settings.m_Bands[i];
        b.limitLoudness = NumberOr(band, "limitLoudness", d.limitLoudness);
        b.attackSeconds = NumberOr(band, "attackSeconds", d.attackSeconds);
        b.releaseSeconds = NumberOr(band, "releaseSeconds", d.releaseSeconds);
        b.preAmpLoudness = NumberOr(band, "preAmpLoudness", d.preAmpLoudness);
        b.postAmpLoudness = NumberOr(band, "postAmpLoudness", d.postAmpLoudness);
    }
    // By now json is an object: a null block became one at the first operator[] in the loop.
    settings.m_PreAmpLoudness = NumberOr(json, "preAmpLoudness", defaults.m_PreAmpLoudness);
    settings.m_PostAmpLoudness = NumberOr(json, "postAmpLoudness", defaults.m_PostAmpLoudness);
}

bool LimiterSettings::BandToJson(const Band& band, nlohmann::json& json, const Band& defaultBand) {
    json = nlohmann::json::object();
    json["limitLoudness"] = band.limitLoudness;
    json["attackSeconds"] = band.attackSeconds;
    json["releaseSeconds"] = band.releaseSeconds;
    json["preAmpLoudness"] = band.preAmpLoudness;
    json["postAmpLoudness"] = band.postAmpLoudness;
    // Exact comparison, so even a rounding difference in the last bit counts as a change.
    return band.limitLoudness != defaultBand.limitLoudness || band.attackSeconds != defaultBand.attackSeconds ||
           band.releaseSeconds != defaultBand.releaseSeconds || band.preAmpLoudness != defaultBand.preAmpLoudness ||
           band.postAmpLoudness != defaultBand.postAmpLoudness;
}

bool LimiterSettings::ToJson(const LimiterSettings& settings, nlohmann::json& json, const LimiterSettings& defaults) {
    nlohmann::json bands[3];
    bool anyBand = false;
    // BandToJson stands left of the || so that it runs for each band. With anyBand first, a
    // difference in the low band would skip the other two and store them as null.
    for (int i = 0; i < 3; ++i)
        anyBand = BandToJson(settings.m_Bands[i], bands[i], defaults.m_Bands[i]) || anyBand;
    bool written = false;
    if (anyBand) {
        for (int i = 0; i < 3; ++i) json[kBandKeys[i]] = bands[i];
        written = true;
    }
    // A value equal to its default is not written, but a key that json already holds for it is not
    // removed either.
    if (settings.m_PreAmpLoudness != defaults.m_PreAmpLoudness) {
        json["preAmpLoudness"] = settings.m_PreAmpLoudness;
        written = true;
    }
    if (settings.m_PostAmpLoudness != defaults.m_PostAmpLoudness) {
        json["postAmpLoudness"] = settings.m_PostAmpLoudness;
        written = true;
    }
    return written;
}
