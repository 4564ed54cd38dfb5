// settings.json: the game reads it at start-up from its working folder.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "core/Game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    if (!fuzz::Write("settings.json", data, size)) return 0;
    fuzz::TheGame().LoadSettings();
    return 0;
}
