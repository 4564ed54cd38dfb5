// The limiter settings block; reading it throws the library's type error on a
// block of the wrong type, which the caller reports.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "audio/LimiterSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json block;
    if (!fuzz::ParseJson(data, size, block)) return 0;
    const LimiterSettings defaults = LimiterSettings::GameDefaults();
    LimiterSettings settings;
    try {
        LimiterSettings::FromJson(settings, block, defaults);
        nlohmann::json out;
        LimiterSettings::ToJson(settings, out, defaults);
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
