#pragma once
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class SongData;

// The player's own tracks: folders below the asset folder's "Tracks\\", each
// with a "track.json". (DigUpUgc, the scan of them all, is in SongLibrary.h.)

// The entry of one track folder, appended to the library; null when the folder
// has no readable, valid track.json.
SongData* LoadUserTrack(std::string folderPath, const nlohmann::json& scores);

// Makes "Tracks\\<name>" with a fresh track.json, adds it to the library and
// selects it in the arcade list (sorted by name). False, with the reason shown
// and spoken, when the folder or the file cannot be made.
bool CreateNewTrack(const std::string& name);

// REFRESH TRACKS: under the row-list lock, scans the user tracks again and
// rebuilds the rows. Whatever pointed at a user track (the previewed song, the
// info texts' entry, the last selected entry) points at its new entry of the
// same key, or at nothing when it is gone; a pending background request for a
// gone entry is dropped.
void RefreshUserTracks();

// Writes a new track's file; tests put a failing one in.
extern std::function<bool(const std::string& nativeTarget, const std::string& text, std::string* failedStep)>
    g_NewTrackFileWriter;
