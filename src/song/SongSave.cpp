// Writing a user track back to its "track.json", keeping the ten versions
// before it as numbered backups.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <system_error>
#include <tuple>

#include "audio/Instrument.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/Paths.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

using nlohmann::json;

// The highest backup number. RotateBackups deletes only this one before shifting the rest, so
// lowering the count leaves files with higher numbers on disk untouched.
constexpr int kBackupCount = 10;
constexpr const char* kWorldNotLoaded = "NOT SAVED WORLD DID NOT LOAD";

// Hold length, height and the zigzag start are written only when set, so a reader has to take a
// missing key as zero or false.
json ButtonToJson(const Button& b) {
    json out = {{"c", b.m_Channel}, {"b", b.m_ButtonType}, {"p", b.m_Position.value}};
    // Types 5 to 8 write offset and magnitude even when both are zero; for any other type the
    // three zigzag fields are dropped.
    if (b.m_ButtonType >= 5 && b.m_ButtonType <= 8) {
        out["zso"] = b.m_ZigZagStartOffset;
        out["zm"] = b.m_ZigZagMagnitude;
        if (b.m_StartOfZigZag) out["zs"] = true;
    }
    if (b.m_HoldDuration.value != 0.0f) out["hd"] = b.m_HoldDuration.value;
    if (b.m_Height != 0.0f) out["h"] = b.m_Height;
    return out;
}

// Keeps position and value only. A timeline whose interpolation kinds must survive goes through
// Timeline::ToJson instead, as "Stretch" does below.
json TimelineNodes(const Timeline<float, Position, true>& timeline, const char* valueKey) {
    json out = json::array();
    for (const auto& node : timeline.m_Nodes) out.push_back({{"position", node.m_Position.value}, {valueKey, node.m_Value}});
    return out;
}

std::string BackupName(int k) { return "track.backup" + std::to_string(k) + ".json"; }

// Drops the oldest backup, moves the others up by one and copies the file to
// backup 1. Every step may fail quietly: the file itself is only ever read.
void RotateBackups(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    const fs::path folder = file.parent_path();
    // The error_code overloads don't throw on a filesystem error, so a young track with fewer than
    // ten backups passes through the missing numbers.
    std::error_code ignored;
    fs::remove(folder / BackupName(kBackupCount), ignored);
    // Runs from the high number down so that each target name is already vacated: 9 to 10, 8 to 9,
    // at last 1 to 2. Counting up would move backup 1 onto 2, then that same file onto 3, and so
    // lose the others.
    for (int k = kBackupCount - 1; k >= 1; --k) fs::rename(folder / BackupName(k), folder / BackupName(k + 1), ignored);
    if (fs::is_regular_file(file, ignored))
        fs::copy_file(file, folder / BackupName(1), fs::copy_options::overwrite_existing, ignored);
}

}  // namespace

// Gathers the song's own notes and patterns, the game's track and world, and the entry's settings;
// a part whose source is null is left out. m_SongData supplies the timelines and names, `current`
// only the preview, limiter and connector settings. The call can also change the song, since it
// may replace a standard pattern.
json Song::ToSongFileJson(SongData* current) {
    Game* game = Game::Get();
    json root = json::object();
    root["version"] = 3;
    root["volume"] = m_Volume;
    root["button4CanBeOnCeiling"] = true;

    json instruments = json::array();
    for (const auto& [name, instrument] : m_Instruments) {
        json object = json::object();
        instrument->ToJson(object, this);
        instruments.push_back(std::move(object));
    }
    root["instruments"] = std::move(instruments);

    // A note repeated later in the list (same instrument, channel and beat) is
    // written once, at its last place.
    json notes = json::array();
    // Volume is not part of the key, so two notes differing only in volume count as repeats.
    std::set<std::tuple<const Instrument*, int32_t, float>> later;
    std::vector<const InstrumentNote*> kept;
    // Going backwards, the first note met for a key is the last in the list, and emplace refuses
    // the earlier ones. From A at volume 0.5, B, A at volume 0.8, `kept` becomes A 0.8, B.
    for (auto it = m_InstrumentNotes.rbegin(); it != m_InstrumentNotes.rend(); ++it) {
        const InstrumentNote& note = **it;
        if (later.emplace(note.m_Instrument, note.m_Channel, note.m_Position.value).second) kept.push_back(&note);
    }
    // `kept` is in reverse, so a second backward walk restores list order: B, then A 0.8 in that
    // example.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        const InstrumentNote& note = **it;
        notes.push_back({{"instrument", note.m_Instrument ? note.m_Instrument->m_Name : std::string()},
                         {"channel", note.m_Channel},
                         {"position", note.m_Position.value},
                         {"volume", note.m_Volume}});
    }
    root["patterns"] = json::array({json{{"notes", std::move(notes)}}});

    // Edits made while playing by ear are saved as the standard notes.
    if (game) {
        const int mode = game->GameModeForPlayer(0);
        const int difficulty = game->m_PlayerCars[0].m_RigLevel;
        if (mode == 1 || mode == 2) {
            auto& edited = GetPattern(difficulty, mode, 0);
            // An absent or empty edited list is passed over, so it cannot wipe the standard notes.
            // The deep copy leaves both lists independent, and it has to come before the loop
            // below, which reads only mode 0.
            if (edited && !edited->empty()) GetPattern(difficulty, 0, 0) = std::make_unique<ButtonList>(*edited);
        }
    }
    json lists = json::array();
    for (int d = 0; d < SongData::kDifficultyCount; ++d) {
        auto found = m_Patterns.find(0);
        if (found == m_Patterns.end()) break;
        auto list = found->second.find(d);
        // Empty difficulties take no place in the array: with notes only at 1 and 3, those land at
        // indices 0 and 1. The name, not the index, tells the difficulty.
        if (list == found->second.end() || !list->second || list->second->empty()) continue;
        json buttons = json::array();
        for (const Button& b : *list->second) buttons.push_back(ButtonToJson(b));
        lists.push_back({{"name", DifficultyName(d)},
                         {"mode", "standard"},
                         {"rating", m_SongData ? m_SongData->m_Rating[d] : 0.0f},
                         {"buttoncount", m_SongData ? m_SongData->m_ButtonCount[d] : 0},
                         {"holdcount", m_SongData ? m_SongData->m_HoldCount[d] : 0},
                         {"buttons", std::move(buttons)}});
    }
    root["buttons"] = std::move(lists);

    if (game) {
        json track;
        game->m_Track->ToJson(track);
        root["track"] = std::move(track);
        if (game->m_WorldEditor) game->m_WorldEditor->SaveWorld(root["world"]);
        root["lengthFrames"] = game->m_SongEndSample.Load();
    }

    if (SongData* entry = m_SongData) {
        root["bpmChanges"] = TimelineNodes(entry->m_BPMChanges.m_Timeline, "bpm");
        root["gameSpeedChanges"] = TimelineNodes(entry->m_GameSpeedChanges.m_Timeline, "rate");
        root["pauses"] = TimelineNodes(entry->m_Pauses.m_Timeline, "duration");
        root["Stretch"] = entry->m_Stretch.m_Timeline.ToJson();
        root["name"] = entry->m_Name;
        root["artist"] = entry->m_Artist;
        root["creator"] = entry->m_Creator;
        root["url"] = entry->m_Url;
        root["highestBPM"] = entry->m_HighestBPM;
        root["lowestBPM"] = entry->m_LowestBPM;
        root["hidden"] = entry->m_Hidden;
        root["gameVersion"] = entry->m_GameVersion;
        // Zero is not written, so in the file it looks the same as a value that was never set.
        if (entry->m_EndOfTrackPosition.value != 0.0f) root["EndOfTrackPosition"] = entry->m_EndOfTrackPosition.value;
        root["ZigZagAutogen"] = entry->m_ZigZagAutogen;
        root["TrackModelAutogen"] = entry->m_TrackModelAutogen;
        root["AdvancedSplineEditor"] = entry->m_AdvancedSplineEditor;
        // Written only when known, which keeps "unknown" distinct from a stored false.
        if (entry->m_TrackSplineAutogenKnown) root["TrackSplineAutogen"] = entry->m_TrackSplineAutogen;
    }
    if (current) {
        root["PreviewVolume"] = current->m_PreviewVolume;
        json audio = json::object();
        const LimiterSettings defaults = game ? game->m_DefaultLimiterSettings : LimiterSettings::GameDefaults();
        if (LimiterSettings::ToJson(current->m_AudioSettings, audio, defaults)) root["audioSettings"] = std::move(audio);
        root["LimitZigZagConnectorLength"] = current->m_LimitZigZagConnectorLength;
    }
    return root;
}

// Checks that saving is allowed, builds the whole JSON, rotates the backups and then replaces the
// file. `failure` may be null, and it is left as it was when the track is not a user track.
bool Song::Save(std::string* failure) {
    Game* game = Game::Get();
    if (!game || !m_SongData || !m_SongData->IsUserTrack()) {
        Logger::Get() << "Song::Save: only a user track of this player's is saved; nothing written\n";
        return false;
    }
    // A world block that stopped reading part way (and the file's later parts,
    // never read) would be lost by writing the file over.
    if (game->m_WorldEditor && game->m_WorldEditor->m_WorldReadIncomplete.load()) {
        Logger::Get() << "Song::Save: the track's world did not load whole; its file is left as it is\n";
        game->PostScreenMessage(kWorldNotLoaded, false);
        if (failure) *failure = kWorldNotLoaded;
        return false;
    }
    GenerateCommands(true, false);
    // Held until the function returns, so the backups and the file write run under it too.
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    game->PostScreenMessage("Saving...", false);

    const std::string gamePath = GetFolderPath(nullptr, false) + "\\track.json";
    SongData* current = game->CurrentSongData();
    // If this stays null, ToSongFileJson omits the preview, limiter and connector settings.
    if (!current && t_CurrentSong == this) current = m_SongData;
    const json root = ToSongFileJson(current);

    // The stream steps fail in turn: once it is lost, every later step reports too.
    auto report = [game, failure](int firstFailed) {
        static const char* const kMessages[] = {"NOT SAVED FAILED TO OPEN", "NOT SAVED FAILED TO WRITE",
                                                "NOT SAVED FAILED TO CLOSE"};
        // The caller gets just the first failed step, while the screen also gets those after it:
        // report(1) stores the write message and posts write and close.
        if (failure) *failure = kMessages[firstFailed];
        for (int i = firstFailed; i < 3; ++i) game->PostScreenMessage(kMessages[i], false);
        return false;
    };
    const auto target = platform::NativePathChecked(gamePath);
    if (!target || target->empty()) {
        Logger::Get() << "Song::Save: refused path " << gamePath << "\n";
        return report(0);
    }
    // A file the player made read-only stays as it is; its backups are not
    // rotated either, so repeated autosaves cannot push the old versions out.
    if (FileSystem::ReadOnlyOnDisk(*target)) {
        Logger::Get() << "Song::Save: " << *target << " is read-only; not saved\n";
        return report(0);
    }

    // Has to come before the write, because backup 1 is a copy of the file as it stands;
    // afterwards it would hold the new content.
    RotateBackups(std::filesystem::path(*target));

    std::string failedStep;
    if (!FileSystem::WriteFileAtomically(*target, root.dump(), &failedStep)) {
        Logger::Get() << "Song::Save: " << *target << ": " << failedStep << " failed\n";
        // rfind with position 0 tests for a prefix, so the step text may carry more after its
        // name. A step matching none of these prefixes is reported as a failed close.
        if (failedStep.rfind("create", 0) == 0 || failedStep.rfind("set permissions", 0) == 0) return report(0);
        if (failedStep.rfind("write", 0) == 0 || failedStep.rfind("sync", 0) == 0) return report(1);
        return report(2);
    }
    game->PostScreenMessage("Saved", false);
    // Cleared only after the write succeeded, so a failed save still counts as unsaved changes.
    RelaxedStore(game->m_UnsavedEditorChanges, false);
    return true;
}
