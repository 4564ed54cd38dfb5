/*
 * Answers questions about one catalogue entry (ratings, note counts, points, file locations) and
 * fills the entry from its parsed song document. ReadSongHeader is the way in for file data: it
 * reads the difficulties first, then the records, the audio settings and the song-wide flags.
 * Members that are missing or of the wrong type fall back to defaults, so a partly damaged
 * document still gives a usable entry. The path methods build on each other, from PackFolder
 * through GetFolderPath to FilePath.
 */
#include "library/SongData.h"

#include <nlohmann/json.hpp>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/CatalogueJson.h"
#include "library/SongLibrary.h"

using nlohmann::json;

// Tempo, game speed and stretch get a value at position 0, so a song without changes still has one
// to start from. Pauses get none.
SongData::SongData() {
    m_BPMChanges.m_Timeline.SetValue(Position(0.0f), 128.0f, 0);
    m_GameSpeedChanges.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
    m_Stretch.m_Timeline.SetValue(Position(0.0f), 1.0f, 0);
}

float SongData::GetRating(int difficulty) const {
    if (difficulty < 0 || difficulty >= kDifficultyCount) return 0.0f;
    // A song load refreshes the rating while the card is drawn.
    const std::optional<float>& chosen = m_RatingOverride[difficulty];
    // An override counts as soon as it is present, even when it is 0.
    return chosen ? *chosen : RelaxedLoad(m_Rating[difficulty]);
}

int SongData::GetNoteCount(int difficulty) const {
    if (difficulty < 0 || difficulty >= kDifficultyCount) return 0;
    return RelaxedLoad(m_ButtonCount[difficulty]);
}

// Ten points a note and three a hold: 400 notes with 50 holds give 4150. A count of 300,000,000
// notes would give 3,000,000,000, which is held to 2,147,483,647 instead of overflowing.
int SongData::GetMaxPoints(int difficulty) const {
    if (difficulty < 0 || difficulty >= kDifficultyCount) return 0;
    // In 64 bits: counts come from files and may be large.
    const int64_t points = int64_t{m_ButtonCount[difficulty]} * 10 + int64_t{m_HoldCount[difficulty]} * 3;
    return static_cast<int>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
}

std::string SongData::PackFolder() const {
    if (!m_DlcFolder.empty() || m_PackName.empty()) return m_DlcFolder;
    const Game* game = Game::Get();
    if (!game) return std::string();
    auto it = game->m_DlcFolderByName.find(m_PackName);
    // A pack name the table lacks gives an empty folder, and GetFolderPath then leaves out the DLC
    // prefix.
    return it == game->m_DlcFolderByName.end() ? std::string() : it->second;
}

std::string SongData::GetFolderPath(bool* isUserTrack, bool skipPackPrefix) const {
    if (IsUserTrack()) {
        if (isUserTrack) *isUserTrack = true;
        // A user track's key is already its folder path, so nothing is put in front of it.
        return m_Key;
    }
    if (isUserTrack) *isUserTrack = false;
    std::string folder = PackFolder();
    // For key "Mossvane" in pack folder "P" this leads to "DLC\P\Songs\Mossvane", or
    // "Songs\Mossvane" with skipPackPrefix.
    std::string path = folder.empty() || skipPackPrefix ? std::string() : "DLC\\" + folder + "\\";
    return path + "Songs\\" + m_Key;
}

std::string SongData::FilePath(const std::string& name) const {
    bool userTrack = false;
    // The pack prefix is skipped because ResolvePath is given the pack folder separately.
    std::string path = GetFolderPath(&userTrack, true) + "\\" + name;
    if (userTrack) return path;
    std::string resolved = FileSystem::ResolvePath(path, nullptr, PackFolder());
    const Game* game = Game::Get();
    return (game ? game->m_AssetFolder : std::string(".\\")) + resolved;
}

namespace {

// The match is exact, including case; -1 tells the caller to skip the element.
int DifficultyIndex(const std::string& name) {
    for (int d = 0; d < SongData::kDifficultyCount; ++d)
        if (name == DifficultyName(d)) return d;
    return -1;
}

// Only a real JSON boolean counts: 1 or "true" gives the fallback.
bool BoolOr(const json& object, const char* key, bool fallback) {
    const json* member = CatalogueMember(object, key);
    return member && member->is_boolean() ? member->get<bool>() : fallback;
}

}  // namespace

// The caller sets the keys and the name beforehand. Difficulties the document does not list keep
// the values they had, and when a difficulty is listed twice the later element wins.
void SongData::ReadSongHeader(SongData* song, const json& document, const json& scores) {
    Game* game = Game::Get();
    const json* buttons = CatalogueMember(document, "buttons");
    if (buttons && buttons->is_array()) {
        for (const json& element : *buttons) {
            // Elements that are not objects have no name and are skipped.
            const json* name = CatalogueMember(element, "name");
            if (!name || !name->is_string()) continue;
            const int d = DifficultyIndex(name->get<std::string>());
            if (d < 0) continue;
            float rating = 0.0f;
            if (const json* r = CatalogueMember(element, "rating")) {
                if (std::optional<float> value = CatalogueNumberToFloat(*r)) {
                    rating = *value;
                    // This maximum is only raised here, which is why DigUpSongDataForAllProducts
                    // sets it to 0 before a full pass. Overrides do not count towards it.
                    if (game && rating > game->m_HighestSongRating.load(std::memory_order_relaxed))
                        game->m_HighestSongRating.store(rating, std::memory_order_relaxed);
                }
            }
            const json* ratingOverride = CatalogueMember(element, "RatingOverride");
            song->m_RatingOverride[d] = ratingOverride ? CatalogueNumberToFloat(*ratingOverride) : std::nullopt;
            const json* hash = CatalogueMember(element, "buttonPatternHash");
            song->m_ButtonPatternHash[d] = hash ? CatalogueNumberToHash(*hash).value_or(0) : 0;
            song->m_Rating[d] = rating;
            const json* notes = CatalogueMember(element, "buttoncount");
            // A listed difficulty without a usable count gets 999, while one that is not listed at
            // all stays at 0 in a new entry.
            song->m_ButtonCount[d] = notes ? CatalogueNumberToInt32(*notes).value_or(999) : 999;
            const json* holds = CatalogueMember(element, "holdcount");
            song->m_HoldCount[d] = holds ? CatalogueNumberToInt32(*holds).value_or(0) : 0;
        }
    }

    song->ReadScores(scores);

    // The song's block over the game's defaults; a block of the wrong shape
    // leaves the defaults in what it did not reach.
    const LimiterSettings defaults = game ? game->m_DefaultLimiterSettings : LimiterSettings::GameDefaults();
    song->m_AudioSettings = defaults;
    // The check with contains comes first because operator[] on a const object must not be given a
    // missing key. A missing block is passed on as null.
    json audio = document.is_object() && document.contains("audioSettings") ? document["audioSettings"] : json();
    // The exception is caught here so that a bad block, such as a plain number, does not stop the
    // rest of the header from being read.
    try {
        LimiterSettings::FromJson(song->m_AudioSettings, audio, defaults);
    } catch (const json::exception& e) {
        Logger::Get() << "song " << song->m_Key << ": \"audioSettings\" is not an object: " << e.what() << "\n";
    }

    song->m_LimitZigZagConnectorLength =
        BoolOr(document, "LimitZigZagConnectorLength", song->m_LimitZigZagConnectorLength);
    const json* end = CatalogueMember(document, "EndOfTrackPosition");
    std::optional<float> endBeats = end ? CatalogueNumberToFloat(*end) : std::nullopt;
    song->m_EndOfTrackPosition = endBeats ? Position(*endBeats) : Position();
    if (const json* version = CatalogueMember(document, "gameVersion"))
        song->m_GameVersion = CatalogueNumberToInt32(*version).value_or(song->m_GameVersion);
    if (const json* url = CatalogueMember(document, "url"); url && url->is_string()) song->m_Url = url->get<std::string>();
    song->m_ZigZagAutogen = BoolOr(document, "ZigZagAutogen", false);
    song->m_TrackModelAutogen = BoolOr(document, "TrackModelAutogen", false);
    const json* spline = CatalogueMember(document, "TrackSplineAutogen");
    // Three cases come out of this: true, false, and not known yet when the member is missing or
    // not a boolean.
    song->m_TrackSplineAutogenKnown = spline && spline->is_boolean();
    song->m_TrackSplineAutogen = song->m_TrackSplineAutogenKnown && spline->get<bool>();
    const bool generatedSpline = song->m_TrackSplineAutogenKnown && song->m_TrackSplineAutogen;
    // Without a member of its own the advanced editor is off only for a spline known to be
    // generated. "TrackSplineAutogen": true gives off; false or a missing member gives on.
    song->m_AdvancedSplineEditor = BoolOr(document, "AdvancedSplineEditor", !generatedSpline);
}
