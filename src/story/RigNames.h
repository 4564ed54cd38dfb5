#pragma once
#include <cstdint>
#include <map>
#include <string>

// Rig index to the short name used as the rig's key in files; 65535 is "None".
extern const std::map<int32_t, std::string> g_RigShortNames;
