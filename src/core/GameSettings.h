#pragma once
#include <string>

// Helpers of Game::LoadSettings and Game::SaveSettings (settings.json).

// "NumberOfRhythmInputs" as stored <-> the game's rhythm-input simplification level.
int RhythmInputsToLevel(int inputs);
int LevelToRhythmInputs(int level);

// The settings file below the game folder, ".\\settings.json".
std::string SettingsFilePath();

// The one place a failed settings save is reported to the player.
void ReportSettingsSaveFailure();
