#pragma once
#include <nlohmann/json_fwd.hpp>

class Song;

// The song loader's only ways into the game's track, kept here so the loader
// does not depend on how the track keeps its data.

// Reads the song file's "track" block (null when absent) into the game's track.
void ReadTrackBlock(Song& song, const nlohmann::json& block);
// The track is still the plain default one: its camera pitch was not customised
// and it has at most 4 control points.
bool TrackAllowsSplineAutogen();
