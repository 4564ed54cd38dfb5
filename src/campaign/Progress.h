#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

// The campaign progress file, "saves\\progress.json" below the game folder, with
// up to ten rotated copies "oldprogress1.json" .. "oldprogress10.json" beside it.

std::string ProgressFilePath();
// Merges the current progress into the file: per campaign its mission records,
// selections, credits, rig class, stat points and items (keys and records the
// game does not write stay), and the game's unlocks, rig skins, song unlocks,
// play time and race settings. The first save of a run, and one asked for with
// `backup`, first rotates the copies. A failed write is logged ("NOT SAVED
// FAILED TO ...") and leaves the old file whole and nothing marked started.
void SaveProgress(bool backup);
// The parsed progress file, or null when it is missing, broken or too deep
// (broken and too deep are logged).
nlohmann::json LoadProgressDocument();
// Applies a parsed progress document to the campaigns, their missions and
// items, and the game. Missing keys and values of other types take their
// defaults; out-of-range values are fixed. A document that is not an object
// changes nothing.
void ReadProgressDocument(const nlohmann::json& root);
// Test seam: the next save counts as the first of the run again.
void ForgetProgressSavedThisRun();
