#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The seven player rigs by rig index, and 65535 for none ("None"): the short
// name is the rig's key in files and unlock keys, the display name what the
// screens show and the narrator speaks, the description what narration says
// the selected rig skin looks like.
extern const std::map<int32_t, std::string> g_RigShortNames;
extern const std::map<int32_t, std::string> g_RigDisplayNames;
extern const std::map<int32_t, std::string> g_RigDescriptions;

// The index whose short name is exactly the name (case-sensitive), 65535 for
// "None", -1 for none.
int GetRigIndexByName(const char* name, size_t length);
