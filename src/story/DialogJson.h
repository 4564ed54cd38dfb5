#pragma once
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Adds one parsed dialog.json to the dialog data by campaign name ("campaign",
// else "Default"): the first file of a campaign is stored whole, a later one
// appends its "missions" when both hold arrays and otherwise replaces it.
void MergeDialogFile(std::map<std::string, nlohmann::json>& data, const nlohmann::json& file);
