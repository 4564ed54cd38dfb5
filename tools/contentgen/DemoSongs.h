#pragma once
#include <string>
#include <vector>

// The demo songs and the two expansion packs that carry a copy of one of them.
namespace contentgen {

// The showcase songs written below Songs/ (every note kind, Ogg samples, packs).
extern const std::vector<std::string> kDemoSongKeys;
// Every song folder written below Songs/, the showcase songs among them.
std::vector<std::string> CatalogueSongKeys();
// The song copied into both packs, and where the copies live.
extern const char* const kPackSongKey;          // base copy: Songs/<key>
extern const char* const kZipPackName;          // DLCName of DLC/<name>.zip
extern const char* const kFolderPackName;       // DLCName and folder of DLC/<name>/
extern const char* const kFolderPackSongKey;    // the copy's folder in the folder pack
// The demo user track's folder below Tracks/.
extern const char* const kDemoUserTrackKey;

// Writes the demo songs and packs below the run folder (the game's working
// folder). Deterministic: the same bytes on every run. False when a file could
// not be written.
bool GenerateDemoContent(const std::string& runFolder);

}  // namespace contentgen
