/*
 * Builds the song catalogue from the asset folders and keeps the player's records in the scores
 * file. For each installed product the songs are named, read, joined with their records and added
 * to g_SongList; fixed tables then lock, hide or assign some of them to packs. Saving goes the
 * other way, from the song and course lists and the course ranks to one JSON file. Loading and
 * saving share a flag that marks a broken scores file, so that its contents are moved aside before
 * a new file is written.
 */
#include "library/SongLibrary.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "library/CatalogueJson.h"
#include "library/Course.h"
#include "library/PlayerCourseRanks.h"
#include "library/ProductManager.h"
#include "library/SongData.h"
#include "platform/Paths.h"

using nlohmann::json;

// Owns the entries: a raw SongData pointer taken from here dangles once ClearSongLibrary or a new
// DigUpSongData removes its entry.
std::vector<std::unique_ptr<SongData>> g_SongList;
std::vector<std::unique_ptr<Course>> g_CourseList;
json g_ArtistsJson;

// Folder names of the base songs, which ReadTrackNames returns when there is no pack folder. Their
// order is the order in which the entries are added to g_SongList.
const std::vector<std::string> g_BaseSongKeys = {
    "Tutorial", "DriftTutorial", "Vortessa", "Velkaron",  "Thalvex",  "Selvaro",  "Orvadine",
    "Tarquell", "Mossvane",      "Drennik",  "Ostrevan",  "Lumarest", "Veskari",  "Nathrelle",
    "Korvessa", "Pyrandel",      "Zinthorel", "Aldravo",  "Mirevane", "Tolvisk",  "Ebrathil",
    "Sundrak",  "Callivor",      "Yrrenta",  "Dorareza",
};

namespace {

// Locked and hidden, whatever their files say.
const char* const kHiddenTutorials[] = {"Tutorial", "DriftTutorial", "Vortessa"};
// Locked until campaign progress opens them.
const char* const kLockedSongs[] = {"Thalvex", "Orvadine", "Selvaro", "Tarquell"};
// Base songs (and one expansion's) that belong to a named pack.
const std::pair<const char*, const char*> kPackTable[] = {
    {"Mossvane", "Act3Pack"},
    {"Drennik", "Act4Pack"},
    {"Korvessa", "BrivoPack"},
    {"Mirevane", "CorvellanTrackPackA"},
    {"Tolvisk", "CorvellanTrackPackB"},
    {"Quillith", "VelmoraDive"},
    {"DemoDive1", "VelmoraDive"},
    {"DemoDive2", "VelmoraDive"},
    {"DemoDive3", "VelmoraDive"},
};

const char* const kDefaultArtist = "KORVANE Originals";

// Set when a reader found the scores file broken; the next save keeps it aside.
std::atomic<bool> g_ScoresFileBroken{false};

// Returns the first match, or null when the key is not in the list. The lock, hide and pack
// setters do nothing on null, so ApplyTables can name songs that have not been added yet.
SongData* FirstWithKey(const std::string& key) {
    for (const auto& song : g_SongList)
        if (song->m_Key == key) return song.get();
    return nullptr;
}

// Parses bytes as JSON; a parse error is logged with the file and counts as no file.
bool ParseJsonBytes(const std::string& what, const std::string& text, json& out) {
    // Depth is checked before parsing, so text over the limit is refused without building a
    // document.
    if (FileSystem::JsonNestingTooDeep(text)) {
        Logger::Get() << "invalid JSON in " << what << ": nested deeper than " << FileSystem::kMaxJsonDepth
                      << " levels\n";
        return false;
    }
    try {
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        Logger::Get() << "invalid JSON in " << what << ": " << e.what() << "\n";
        return false;
    }
}

// A song file read and parsed: songdata.json, or song.json when that cannot be
// read or is not valid JSON.
bool ReadSongDocument(const std::string& assetFolder, const std::string& dlcFolder, const std::string& key,
                      json& out) {
    // Trace for a songdata.json with a syntax error: it is read, ParseJsonBytes logs the error and
    // returns false, and the loop goes on to song.json. When neither file parses, the result is
    // false and out keeps its value.
    for (const char* file : {"songdata.json", "song.json"}) {
        const std::string relative = "Songs\\" + key + "\\" + file;
        // Declared inside the loop so that the flag passed to CopyFileToStream belongs to this
        // file and not to the one tried before.
        bool scrambled = false;
        const std::string resolved = FileSystem::ResolvePath(relative, &scrambled, dlcFolder);
        if (resolved.empty()) return false;
        std::stringstream stream;
        if (!FileSystem::CopyFileToStream(stream, assetFolder + resolved, assetFolder + relative, scrambled)) continue;
        if (ParseJsonBytes(assetFolder + resolved, stream.str(), out)) return true;
    }
    return false;
}

// One name of a pack's song list is a plain folder name below its "Songs\\".
bool IsPlainSongFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The name becomes part of a path, and a separator, a drive colon or ".." could lead out of
    // the Songs folder. "Mossvane" passes; "..\Other" does not.
    return name.find_first_of("\\/:") == std::string::npos;
}

// On a missing or invalid file g_ArtistsJson keeps what it held.
void ReadArtists(const std::string& assetFolder) {
    const std::string path = assetFolder + FileSystem::ResolvePath("Songs\\artists.json", nullptr, "");
    if (FileSystem::IsZipPath(path)) return;  // the base content's own file, on disk
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(path, bytes)) return;
    json artists;
    if (ParseJsonBytes(path, std::string(bytes.begin(), bytes.end()), artists)) g_ArtistsJson = std::move(artists);
}

// Works on entries already in g_SongList, so it has to run after they are added. It runs again for
// each product; that does no harm, since it sets the same values each time.
void ApplyTables() {
    for (const char* key : kHiddenTutorials) {
        LockSong(key);
        SetSongHiddenFlag(key);
    }
    for (const char* key : kLockedSongs) LockSong(key);
    // Changes only the pack name. The entry's own m_DlcFolder stays as it was, and when that is
    // empty PackFolder looks the folder up by this name.
    for (const auto& [key, pack] : kPackTable) SetSongPackName(key, pack);
}

// A rank keeps its value unless the file holds one it can be.
void ReadRank(const json& scores, const char* key, std::atomic<uint32_t>& rank) {
    const json* member = CatalogueMember(scores, key);
    if (!member) return;
    // A member that does not fit 32 unsigned bits leaves the rank alone.
    if (std::optional<uint32_t> value = CatalogueNumberToUint32(*member)) rank = *value;
}

}  // namespace

// A pack lists its songs in its own tracknames.json, and a pack whose list cannot be read gives no
// songs. From {"SongNames": ["A", 5, "..\B"]} only "A" is returned: the number is passed over
// silently, the path is logged and skipped.
std::vector<std::string> ReadTrackNames(const std::string& assetFolder, const std::string& dlcFolder) {
    if (dlcFolder.empty()) return g_BaseSongKeys;
    std::vector<std::string> names;
    const std::string resolved = FileSystem::ResolvePath("Songs\\tracknames.json", nullptr, dlcFolder);
    if (resolved.empty()) return names;
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(assetFolder + resolved, bytes)) return names;
    json root;
    if (!ParseJsonBytes(assetFolder + resolved, std::string(bytes.begin(), bytes.end()), root)) return names;
    const json* list = CatalogueMember(root, "SongNames");
    if (!list || !list->is_array()) return names;
    for (const json& name : *list) {
        if (!name.is_string()) continue;
        std::string text = name.get<std::string>();
        if (!IsPlainSongFolderName(text)) {
            Logger::Get() << "skipping song name \"" << text << "\" of " << dlcFolder
                          << ": not a folder name below Songs\\\n";
            continue;
        }
        names.push_back(std::move(text));
    }
    return names;
}

void LockSong(const std::string& key) {
    if (SongData* song = FirstWithKey(key)) song->m_Locked = true;
}

void SetSongHiddenFlag(const std::string& key) {
    if (SongData* song = FirstWithKey(key)) song->m_Hidden = true;
}

void SetSongPackName(const std::string& key, const std::string& packName) {
    if (SongData* song = FirstWithKey(key)) song->m_PackName = packName;
}

void ClearSongLibrary() { g_SongList.clear(); }

// Gathers the songs of one product; the empty name stands for the base content. Old entries are
// removed first, so reading a product again does not double its songs. Then each listed name gets
// an entry, with its records taken from a scores document loaded once for the whole call.
void DigUpSongData(std::string productName) {
    Game* game = Game::Get();
    const std::string assetFolder = game ? game->m_AssetFolder : std::string(".\\");
    std::string dlcFolder;
    if (game) {
        auto it = game->m_DlcFolderByName.find(productName);
        if (it != game->m_DlcFolderByName.end()) dlcFolder = it->second;
    }

    // This root's entries (and base entries the pack table gave its name) go.
    std::erase_if(g_SongList, [&](const std::unique_ptr<SongData>& song) { return song->m_PackName == productName; });

    ReadArtists(assetFolder);
    const json scores = LoadScoresDocument();

    for (const std::string& name : ReadTrackNames(assetFolder, dlcFolder)) {
        json document;
        const bool read = ReadSongDocument(assetFolder, dlcFolder, name, document);
        auto song = std::make_unique<SongData>();
        // The folder name serves as title, key and score key. Only the title can be replaced by
        // the document, so renaming a song in its file does not cut it off from its records.
        song->m_Name = name;
        song->m_Key = name;
        song->m_ScoreKey = name;
        song->m_PackName = productName;
        song->m_DlcFolder = dlcFolder;
        if (read) {
            if (const json* title = CatalogueMember(document, "name"); title && title->is_string())
                song->m_Name = title->get<std::string>();
            song->m_PreviewVolume = CatalogueFloatOr(document, "PreviewVolume", 0.5f);
            // The single tempo is the default for both limits: "bpm" 140 with "highestBPM" 170 and
            // no "lowestBPM" gives 170 and 140.
            const float bpm = CatalogueFloatOr(document, "bpm", 128.0f);
            song->m_HighestBPM = CatalogueFloatOr(document, "highestBPM", bpm);
            song->m_LowestBPM = CatalogueFloatOr(document, "lowestBPM", bpm);
            const json* hidden = CatalogueMember(document, "hidden");
            song->m_Hidden = hidden && hidden->is_boolean() && hidden->get<bool>();
            const json* version = CatalogueMember(document, "gameVersion");
            // Only the boolean form is read here, true as 1 and false as 0; anything else starts
            // as 1. ReadSongHeader, called below, can then replace that with a number from the
            // same member.
            song->m_GameVersion = version && version->is_boolean() ? (version->get<bool>() ? 1 : 0) : 1;
            if (const json* artist = CatalogueMember(document, "artist"); artist && artist->is_string())
                song->m_Artist = artist->get<std::string>();
            if (song->m_Artist.empty()) song->m_Artist = kDefaultArtist;
            // Comes after the fields above because it refines some of them, and its log message
            // uses m_Key.
            SongData::ReadSongHeader(song.get(), document, scores);
        } else {
            // Its records still count: a save must not drop them for a folder
            // that could not be read this time.
            song->ReadScores(scores);
        }
        g_SongList.push_back(std::move(song));
    }

    // Has to follow the loop, as the tables find songs through g_SongList. It also overrides the
    // hidden flag the files gave the tutorials.
    ApplyTables();

    // User tracks and course ranks belong to no pack, so they are read only with the base content.
    // The ranks in the file replace those in memory.
    if (productName.empty()) {
        DigUpUgc();
        PlayerCourseRanks& ranks = PlayerCourseRanks::Get();
        ReadRank(scores, "PlayersRankedCourseScoreRank", ranks.m_ScoreRank);
        ReadRank(scores, "PlayersRankedCourseTimeRank", ranks.m_TimeRank);
    }
}

void DigUpSongDataForAllProducts() {
    // Reset once before all products, since reading headers only ever raises it; otherwise a song
    // that is gone could still set the maximum.
    if (Game* game = Game::Get()) game->m_HighestSongRating.store(0.0f, std::memory_order_relaxed);
    // A copy: the list is not changed while songs are gathered, but stays safe if it were.
    const std::vector<std::string> products = ProductManager::Get().m_InstalledProducts;
    for (const std::string& product : products) DigUpSongData(product);
}

std::string ScoresFilePath() { return GameFolderPath() + "\\saves\\scores.json"; }

// Returns null both when there is no file and when the file is broken, so callers treat the two
// alike. Only the broken case sets g_ScoresFileBroken, which makes the next SaveScores move the
// old file aside.
json LoadScoresDocument() {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(ScoresFilePath(), bytes)) return json();
    json scores;
    if (!ParseJsonBytes(ScoresFilePath(), std::string(bytes.begin(), bytes.end()), scores)) {
        Logger::Get() << "scores.json is read as missing; the next save keeps it as scores.json.bad\n";
        g_ScoresFileBroken = true;
        return json();
    }
    // Valid JSON of another shape, such as a list, holds no records that can be looked up by key,
    // so it is handled like a syntax error.
    if (!scores.is_object()) {
        Logger::Get() << "scores.json holds no object; read as missing, kept as scores.json.bad by the next save\n";
        g_ScoresFileBroken = true;
        return json();
    }
    return scores;
}

// Collects the records by timing window and then by score key, joins them with the course ranks
// and writes the whole file anew. Nothing is merged from the file on disk, so a record missing
// from the lists in memory is missing from the new file too. That is why DigUpSongData keeps an
// entry even for a song it could not read.
void SaveScores() {
    // Written straight as text: a document of every record is thousands of small
    // objects to build, write out and free on each save.
    std::map<std::string, std::string> members;
    // The values in this map are finished JSON text, not strings to be quoted: "1" is written as
    // the number 1, and the timing members below are whole objects.
    members["version"] = "1";
    if (!g_SongList.empty() || !g_CourseList.empty()) {
        // One map per timing window. A std::map keeps its keys sorted, so the order within it does
        // not depend on the order in which songs were loaded.
        std::map<std::string, std::string> timings[PlayableBase::kTimingCount];
        auto add = [&timings](const PlayableBase& playable) {
            const std::string key = playable.GetScoreKey();
            for (int t = 0; t < PlayableBase::kTimingCount; ++t) {
                std::string text;
                text.reserve(512);
                // A later entry of the same key replaces an earlier one.
                if (playable.WriteScores(t, text)) timings[t].insert_or_assign(key, std::move(text));
            }
        };
        for (const auto& song : g_SongList) add(*song);
        // Courses come after songs, so a course with the same score key as a song would take its
        // place.
        for (const auto& course : g_CourseList) add(*course);
        for (int t = 0; t < PlayableBase::kTimingCount; ++t) {
            std::string text;
            AppendJsonObject(text, timings[t]);
            members[ScoreKeyForTimingMode(t)] = std::move(text);
        }
    }
    const PlayerCourseRanks& ranks = PlayerCourseRanks::Get();
    members["PlayersRankedCourseScoreRank"] = std::to_string(ranks.m_ScoreRank.load());
    members["PlayersRankedCourseTimeRank"] = std::to_string(ranks.m_TimeRank.load());
    std::string file;
    AppendJsonObject(file, members);

    // The folder has to exist before the file can be written, as on a player's first save.
    platform::CreateDirectoryWin(GameFolderPath() + "\\saves");
    const std::string target = platform::NativePath(ScoresFilePath());
    if (g_ScoresFileBroken) {
        // The broken file still holds the player's records: keep it beside itself.
        std::error_code error;
        if (std::filesystem::exists(target, error)) {
            // Takes the place of a scores.json.bad kept earlier.
            std::filesystem::rename(target, target + ".bad", error);
            if (error) {
                Logger::Get() << "NOT SAVED FAILED TO OPEN saves\\scores.json: the broken file could not be kept as "
                                 "scores.json.bad ("
                              << error.message() << ")\n";
                // Gives up the save rather than write over the only copy of the old records. The
                // flag stays set, so the next save tries the move again.
                return;
            }
            Logger::Get() << "kept the broken scores.json as scores.json.bad\n";
        }
        // Cleared once the broken file is moved or no longer there. Otherwise the next save would
        // move the new, valid file over the kept one.
        g_ScoresFileBroken = false;
    }
    // A failed write is only logged and the caller is not told. The records stay in memory, so a
    // later save writes them again.
    std::string failedStep;
    if (!FileSystem::WriteFileAtomically(target, file, &failedStep))
        Logger::Get() << FileSystem::SaveFailureText(failedStep) << " saves\\scores.json: " << failedStep << "\n";
}
