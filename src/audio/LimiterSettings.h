#pragma once
#include <nlohmann/json_fwd.hpp>

// A song's limiter settings: the low, middle and high band, then the overall
// pre- and post-amplification, kept in the "audioSettings" block of its files.
class LimiterSettings {
public:
    struct Band {
        double limitLoudness = 0.55;
        double attackSeconds = 0.004;
        double releaseSeconds = 0.09;
        double preAmpLoudness = 1.0;
        double postAmpLoudness = 1.0;
    };
    static constexpr int kLow = 0, kMid = 1, kHigh = 2;

    Band m_Bands[3];
    double m_PreAmpLoudness = 1.0;
    double m_PostAmpLoudness = 1.0;

    // The game's defaults: every band as constructed but for the loudness and
    // attack of each band.
    static LimiterSettings GameDefaults();

    // Reads the "audioSettings" block. A missing member reads as absent (it is
    // added to the block as null); a field that is not a number takes the
    // default. A block or band holding a number, string, boolean or array raises
    // the JSON library's type error, and what was read before it stays.
    static void FromJson(LimiterSettings& settings, nlohmann::json& json, const LimiterSettings& defaults);
    // Writes what differs from the defaults: all three bands with all their keys
    // when any band differs, and each overall value that differs. True when
    // anything was written.
    static bool ToJson(const LimiterSettings& settings, nlohmann::json& json, const LimiterSettings& defaults);
    // All five keys of the band; true when any differs from the default band.
    static bool BandToJson(const Band& band, nlohmann::json& json, const Band& defaultBand);
};
