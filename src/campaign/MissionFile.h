#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

class Campaign;
class MissionNode;

// The reading of one missions.json: its missions, their objectives and
// prerequisites, the campaign's bonus-objective pool, then the campaign's
// progress object when the progress document has one.

// "solospeed" 0, "soloscore" 1, anything else 2 (a race).
int ParseMissionType(std::string type);
// An array of exactly two numbers becomes x and y; anything else leaves them.
void ReadCoordinates(float coordinates[2], const nlohmann::json& value);
// The keys of one mission object onto a fresh mission (requirements included,
// prerequisites not).
void ReadMissionKeys(MissionNode& mission, const nlohmann::json& object);
// One parsed missions.json of the campaign it names; `progress` is the parsed
// progress file (null when there is none).
void ReadMissionsFile(Campaign& campaign, const nlohmann::json& root, const nlohmann::json& progress);
// Objectives and credits the campaigns' missions offer.
void CountCampaignEconomy();
