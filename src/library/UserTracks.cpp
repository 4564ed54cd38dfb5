/*
 * Finds, loads, rescans and creates the user's own tracks, which live in folders under Tracks in
 * the asset folder. DigUpUgc drops the old user entries from g_SongList, walks the folders and
 * hands each one to LoadUserTrack, which appends an entry if it finds a readable track.json.
 * RefreshUserTracks wraps that scan, because it destroys entries that others still point at.
 * CreateNewTrack makes the folder and file first and adds the entry to the list only once the file
 * is written. Changes to the list and its rows belong under g_SongMenuItemsMutex, which DigUpUgc
 * and LoadUserTrack do not take themselves.
 */
#include "library/UserTracks.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "editors/WorldEditor.h"
#include "graphics/BackgroundImages.h"
#include "library/CatalogueJson.h"
#include "library/SongData.h"
#include "library/SongLibrary.h"
#include "library/SongMenuItem.h"
#include "library/SongSelectionAssets.h"
#include "library/SortMethod.h"
#include "platform/Paths.h"
#include "song/Track.h"
#include "ui/Narrator.h"

using nlohmann::json;

// A variable, so another writer can be put in its place. One that returns false should name the
// step in failedStep, since CreateNewTrack picks its message from it.
std::function<bool(const std::string&, const std::string&, std::string*)> g_NewTrackFileWriter =
    [](const std::string& target, const std::string& text, std::string* failedStep) {
        return FileSystem::WriteFileAtomically(target, text, failedStep);
    };

namespace {

// Deeper folders than this are not walked (a bind mount can make a loop that
// no symlink check sees).
constexpr int kMaxTrackFolderDepth = 32;

// Both results end in a backslash, which callers count on when they append "Tracks\\".
std::string UserTrackAssetFolder() {
    Game* game = Game::Get();
    return game ? game->m_AssetFolder : std::string(".\\");
}

// A missing member or one of another type gives an empty string, where get alone would throw on a
// wrong type.
std::string UserTrackString(const json& document, const char* key) {
    const json* member = CatalogueMember(document, key);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// Every folder below `folder` (a game path ending in a backslash), each before
// its contents, in listing order. Symlinks are not followed.
void WalkTrackFolders(const std::string& folder, int depth, std::vector<std::string>& found) {
    // Tracks itself is depth 0. A folder 33 levels down is still recorded by its parent's call,
    // but its own call stops here and its contents are not read.
    if (depth > kMaxTrackFolderDepth) {
        Logger::Get() << "\tnot looking below " << folder << ": folders nested deeper than " << kMaxTrackFolderDepth
                      << "\n";
        return;
    }
    const std::string native = platform::NativePath(folder);
    std::error_code error;
    // Opened only to learn why a folder cannot be read, so the reason can be logged. The names
    // come from ListDirectory.
    std::filesystem::directory_iterator probe(native.empty() ? std::string(".") : native, error);
    if (error) {
        Logger::Get() << "\tcould not read folder " << folder << ": " << error.message() << "\n";
        return;
    }
    for (const std::string& name : platform::ListDirectory(folder)) {
        const std::string path = folder + name;
        // symlink_status reports a link as a link and not as its target, so a linked folder fails
        // the directory test and is skipped.
        const std::filesystem::file_status status = std::filesystem::symlink_status(platform::NativePath(path), error);
        if (error || status.type() != std::filesystem::file_type::directory) continue;
        Logger::Get() << "\tfound folder:" << path << "\n";
        found.push_back(path);
        WalkTrackFolders(path + "\\", depth + 1, found);
    }
}

void PostAndSpeak(const std::vector<std::string>& shown, const std::string& spoken) {
    Game* game = Game::Get();
    if (game)
        for (const std::string& text : shown) game->PostScreenMessage(text, false);
    Narrator::Get().Narrate(spoken, false, true, false);
}

// Holders that may point at a user-track entry, by key, across a rescan.
struct UserTrackHolders {
    // Keys are kept instead of pointers, because a rescan destroys the entries and makes new ones.
    // An empty key means the holder did not point at a user track, so there is nothing to restore.
    std::string previewed;
    std::string info;
    std::string lastSelected;

    static std::string UgcKey(const PlayableBase* entry) {
        const SongData* song = dynamic_cast<const SongData*>(entry);
        return song && song->m_IsUgc ? song->m_Key : std::string();
    }
    // Gives null when the track's folder is gone or its file no longer loads.
    static SongData* Find(const std::string& key) {
        if (key.empty()) return nullptr;
        for (const auto& song : g_SongList)
            if (song->m_IsUgc && song->m_Key == key) return song.get();
        return nullptr;
    }
};

}  // namespace

void DigUpUgc() {
    Logger::Get() << "digging up ugc\n";
    const json scores = LoadScoresDocument();
    // Goes from the last index to the first, 2, 1, 0 for three songs, so an erase shifts only
    // entries already visited. The list owns its songs, so erasing destroys them, and every raw
    // pointer to a user entry must be dropped or renewed by then.
    for (size_t i = g_SongList.size(); i-- > 0;)
        if (g_SongList[i]->m_IsUgc) g_SongList.erase(g_SongList.begin() + static_cast<std::ptrdiff_t>(i));

    const std::string tracks = UserTrackAssetFolder() + "Tracks\\";
    std::vector<std::string> folders;
    const std::string native = platform::NativePath(tracks);
    std::error_code error;
    if (native.empty() || !std::filesystem::is_directory(native, error))
        Logger::Get() << "\tno user tracks: " << tracks << " is not a folder\n";
    else
        WalkTrackFolders(tracks, 0, folders);
    for (const std::string& folder : folders) LoadUserTrack(folder, scores);
}

// Expects a folder without a trailing backslash. The returned pointer belongs to g_SongList and
// lasts until that entry is erased; null means nothing was added.
SongData* LoadUserTrack(std::string folderPath, const json& scores) {
    const std::string path = folderPath + "\\track.json";
    if (!FileSystem::FileExists(path)) {
        Logger::Get() << "\tdidn't find " << path << "\n";
        return nullptr;
    }
    std::stringstream stream;
    if (!FileSystem::ReadFileToStream(stream, path)) {
        Logger::Get() << "\tcould not read " << path << "\n";
        return nullptr;
    }
    json document;
    std::string parseError;
    const std::string text = stream.str();
    // Checked on the raw text, before a JSON value is built from it.
    if (FileSystem::JsonNestingTooDeep(text)) {
        parseError = "nested deeper than " + std::to_string(FileSystem::kMaxJsonDepth) + " levels";
    } else {
        try {
            document = json::parse(text);
        } catch (const json::exception& e) {
            parseError = e.what();
        }
    }
    // Shown to the player as well as logged, unlike a missing track.json, which is normal for a
    // folder that only groups others.
    if (!parseError.empty()) {
        Logger::Get() << "UGC: failed loading: " << path << " " << parseError << "\n";
        if (Game* game = Game::Get()) {
            game->PostScreenMessage("UGC: failed loading: ", false);
            game->PostScreenMessage(path, false);
            game->PostScreenMessage(parseError, false);
        }
        return nullptr;
    }

    auto song = std::make_unique<SongData>();
    song->m_Key = folderPath;
    song->m_Name = UserTrackString(document, "name");
    song->m_Artist = UserTrackString(document, "artist");
    // "bpm" stands in for whichever limit is missing. With "bpm" 140 and "highestBPM" 180 the
    // range is 140 to 180; with none of the three both ends are 128.
    const float bpm = CatalogueFloatOr(document, "bpm", 128.0f);
    song->m_HighestBPM = CatalogueFloatOr(document, "highestBPM", bpm);
    song->m_LowestBPM = CatalogueFloatOr(document, "lowestBPM", bpm);
    song->m_Creator = UserTrackString(document, "creator");
    song->m_Url = UserTrackString(document, "url");
    song->m_IsUgc = true;
    // The score key is the path relative to the asset folder, such as "Tracks\Foo", so it does not
    // depend on where that folder lies. The length test keeps substr from throwing on a shorter
    // path.
    const size_t prefix = UserTrackAssetFolder().size();
    song->m_ScoreKey = folderPath.size() >= prefix ? folderPath.substr(prefix) : folderPath;
    SongData::ReadSongHeader(song.get(), document, scores);
    Logger::Get() << "\tcreating songData for:" << song->m_Name << "\n";
    g_SongList.push_back(std::move(song));
    return g_SongList.back().get();
}

void RefreshUserTracks() {
    Game* game = Game::Get();
    // Held until the rows are rebuilt. Between the scan and BuildSongMenuItems the rows can still
    // point at destroyed songs, so nobody else may read them.
    std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
    UserTrackHolders holders;
    // The keys must be read before the scan, as UgcKey looks into the entries that it destroys.
    holders.previewed = UserTrackHolders::UgcKey(g_LastPreviewedSong.load());
    holders.info = UserTrackHolders::UgcKey(g_InfoPlayable.load());
    if (game) holders.lastSelected = UserTrackHolders::UgcKey(game->m_LastSelectedPlayable.load());
    // A request read 151 ms from now must not reach an entry the scan destroys.
    for (const auto& song : g_SongList)
        if (song->m_IsUgc) BackgroundImages::Instance().ForgetPlayable(song.get());

    DigUpUgc();

    // A holder of a user track moves to the new entry with the same key, or to null if there is
    // none. Other holders keep their pointer, as catalogue songs survive the scan.
    if (!holders.previewed.empty()) g_LastPreviewedSong.store(UserTrackHolders::Find(holders.previewed));
    if (!holders.info.empty()) g_InfoPlayable.store(UserTrackHolders::Find(holders.info));
    if (game && !holders.lastSelected.empty())
        game->m_LastSelectedPlayable.store(UserTrackHolders::Find(holders.lastSelected));
    // Rebuilding keeps the index, clamped to the shorter list (none when empty).
    BuildSongMenuItems();
}

bool CreateNewTrack(const std::string& name) {
    Game* game = Game::Get();
    const std::string assetFolder = UserTrackAssetFolder();
    // The result is ignored because Tracks normally exists already. If it could not be made,
    // creating the track's folder below reports the error.
    platform::CreateDirectoryWin(assetFolder + "Tracks\\");
    const std::string folder = assetFolder + "Tracks\\" + name;
    // The checked path refuses ".." components and drive prefixes, so nothing is
    // made outside Tracks.
    const int error = platform::CreateDirectoryWin(folder);
    // An existing folder counts as an error too, so a new track cannot overwrite the track.json of
    // an older one with the same name.
    if (error != 0) {
        Logger::Get() << "CreateNewTrack: could not create " << folder << " (error " << error << ")\n";
        PostAndSpeak({"Failed to create folder:", folder}, "failed to create folder: " + folder + " ");
        const char* reason = error == 3 ? "Path not found." : error == 183 ? "Folder already exists." : nullptr;
        if (reason) PostAndSpeak({reason}, reason);
        return false;
    }

    if (game && game->m_Track) game->m_Track->ResetToDefault();
    auto song = std::make_unique<SongData>();
    song->m_Key = folder;
    song->m_Name = name;
    song->m_IsUgc = true;
    song->m_GameVersion = 2;
    // The same relative form that LoadUserTrack derives, so scores stay under one key after a
    // refresh: asset folder plus "Tracks\Foo" gives "Tracks\Foo".
    song->m_ScoreKey = folder.substr(assetFolder.size());
    song->m_LimitZigZagConnectorLength = false;
    song->m_ZigZagAutogen = !game || game->m_Narration != 0;
    song->m_TrackSplineAutogen = true;
    song->m_TrackSplineAutogenKnown = true;
    song->m_AdvancedSplineEditor = false;
    song->m_TrackModelAutogen = true;
    // No settings of its own yet: the game's, as the catalogue gives a file
    // without any, so that a save writes none back.
    song->m_AudioSettings = game ? game->m_DefaultLimiterSettings : LimiterSettings::GameDefaults();

    // Only the name and a world are written. On the next scan the tempo therefore falls back to
    // LoadUserTrack's default of 128.
    json document = json::object();
    document["name"] = name;
    document["world"] = WorldEditor::RandomWorldJson(name);
    const std::string path = folder + "\\track.json";
    const std::string native = platform::NativePath(path);
    // Set in advance because an empty native path skips the writer, and the failure message below
    // still needs a step.
    std::string failedStep = "create temporary file (refused path)";
    if (native.empty() || !g_NewTrackFileWriter(native, document.dump(2), &failedStep)) {
        const std::string failure = FileSystem::SaveFailureText(failedStep);
        // The wording for opening is the default, and covers any failure text other than the two
        // tested below.
        const char* shown = "Failed to open file:";
        const char* spoken = "Failed to open file ";
        if (failure == "NOT SAVED FAILED TO WRITE") {
            shown = "Failed to write file:";
            spoken = "Failed to write file ";
        } else if (failure == "NOT SAVED FAILED TO CLOSE") {
            shown = "Failed to close file:";
            spoken = "Failed to close file ";
        }
        Logger::Get() << "CreateNewTrack: " << path << ": " << failedStep << "\n";
        PostAndSpeak({shown, path}, spoken + path + " ");
        return false;
    }

    // Taken before the move empties song. The object itself stays where it is, so the pointer
    // still identifies it in the rows.
    SongData* added = song.get();
    {
        // One lock covers the list, the rows and the selection, so no other holder sees the new
        // song without its row.
        std::lock_guard<std::recursive_mutex> lock(g_SongMenuItemsMutex);
        g_SongList.push_back(std::move(song));
        // Set before the rebuild, because CompareSongMenuItems reads the mode from the Game.
        if (game) game->m_SortMethod = SortMethod_Alphabetical;
        BuildSongMenuItems();
        // The row's place is known only after the rebuild. It is found by pointer, since another
        // song may have the same name.
        for (size_t i = 0; i < g_SongMenuItems.size(); ++i)
            if (g_SongMenuItems[i]->m_Playable == added) {
                g_SelectedItemIndex = static_cast<int>(i);
                break;
            }
    }
    Narrator::Get().Narrate("Success. ", false, true, false);
    return true;
}
