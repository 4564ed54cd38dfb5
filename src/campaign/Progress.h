#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

// The campaign progress file, "saves\\progress.json" below the game folder, with
// up to ten rotated copies "oldprogress1.json" .. "oldprogress10.json" beside it.

std::string ProgressFilePath();
// Merges the current progress into the file. The first save of a run, and one
// asked for with `backup`, first rotates the copies. A failed write is logged
// ("NOT SAVED FAILED TO ...") and leaves the old file whole.
void SaveProgress(bool backup);
// The parsed progress file, or null when it is missing, broken or too deep
// (broken and too deep are logged).
nlohmann::json LoadProgressDocument();
// Applies a parsed progress document to the campaigns and the game: per
// campaign its credits and mission difficulty, then the unlocks, the play time,
// the last played entry and the arcade race settings. Wrong types keep the
// current values; a document that is not an object changes nothing.
void ReadProgressDocument(const nlohmann::json& root);
