#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>


// The campaign steps of the start-up loading.

// Creates the campaigns the expansions' missions.json files name and reads
// their campaign flags.
void DigUpCampaigns();
// Reads every content root's missions.json into missions, then the progress
// file and the economy counts; makes the first campaign current when none is.
void LoadMissions();
// The text of a pack's Songs\\<file>, from its folder or archive ("" for the
// base content); false when it cannot be read.
bool ReadPackFile(const std::string& pack, const char* file, std::string& text);
// Parses a pack's JSON file; a failure is logged as "failed to load <file>"
// with the pack and the parser's text.
bool ParsePackJson(const std::string& text, const char* file, const std::string& pack, nlohmann::json& root);
// The mission screen's shared header texts (end of the start-up asset step).
void InitMissionScreenTexts();
