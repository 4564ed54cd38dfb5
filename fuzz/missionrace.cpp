// The race start's keys of a mission object ("numrivals", "rivaltype", the start
// offsets, "rivalRigs", the players' looks) as missions.json gives them.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "campaign/MissionNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    nlohmann::json mission;
    if (!fuzz::ParseJson(data, size, mission)) return 0;
    MissionNode node;
    node.ReadRaceSetup(mission);
    if (node.m_NumRivals < 0 || node.m_NumRivals > 64 || node.m_RivalType < 0 || node.m_RivalType > 4) __builtin_trap();
    (void)node.GetRivalAccuracy(3);
    return 0;
}
