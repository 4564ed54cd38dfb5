// Reading a song file: instruments, patterns, note lists, tempo, speed and
// pause timelines; and the instruments made from the song folder's sound files.
#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "audio/Instrument.h"
#include "audio/Sample.h"
#include "audio/SampleBatch.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/GameHelpers.h"
#include "core/JsonHelpers.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "platform/Paths.h"
#include "song/Song.h"
#include "song/SongTrackLink.h"
#include "song/Track.h"
#include "world/SetPieces.h"

// Builds a playable song by parsing JSON text into a tree and walking it in a fixed order, since
// later steps look up what earlier ones stored. Notes point straight at instruments, so the
// instruments are made first, and the tempo map is rebuilt after the timelines it follows. Missing
// required values surface as exceptions, which the constructor catches and logs, keeping whatever
// was already stored. Sound files in the folder are then added for names the song does not use
// yet. The recursive mutex below is held while the instrument tables change and while button lists
// are filled.
std::recursive_mutex g_SongCommandsMutex;

namespace {

using nlohmann::json;

// Member hands out references to this object, so it has to outlive every caller; as a constant at
// namespace scope it does.
const json kNull;

// A member, or null when the object lacks it (or is no object), so that reading
// a required value that is missing raises the library's type error.
const json& Member(const json& object, const char* key) {
    // Returns a reference into the tree, not a copy, so the result is valid only as long as the
    // object passed in.
    if (!object.is_object()) return kNull;
    auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// Tells presence, not usefulness: a key holding null counts as present, so ReadButton then reads
// that null and raises an error instead of trying the short key.
bool Has(const json& object, const char* key) { return object.is_object() && object.contains(key); }

// An integer as the button rules read it: a boolean is 0 or 1, a float is cut
// toward zero; anything else raises the library's type error.
int ReadInt(const json& value) {
    // Booleans are taken first, and a string or null falls through to the last line, where the
    // library raises its type error.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number()) return JsonNumberToInt(value);
    return value.get<int>();
}

double ReadDouble(const json& value) {
    // The library does not convert a boolean to a double by itself, so true becomes 1.0 here
    // instead of failing the load.
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    return value.get<double>();
}

// A beat position from the file; one out of range is clamped with a log line,
// as the timeline readers do.
Position ReadBeat(double beats, const char* where) { return timelinejson::ReadPosition(beats, where); }

// The long key's number; when that is 0 (or absent, or not a number), the short key's.
float TwoStepNumber(const json& object, const char* longKey, const char* shortKey, float fallback) {
    // Works because each caller passes 0 as the fallback; with another fallback a missing long key
    // would return it and the short key would not be tried. A long key of 0 cannot override a
    // short one: height 0 with h 2 gives 2.
    float v = JsonGetFloatOr(object, longKey, fallback);
    if (v == 0.0f) v = JsonGetFloatOr(object, shortKey, fallback);
    return v;
}

// Type, channel and position are required and raise an error when missing; hold, height and the
// zigzag values are optional. All tests on the type use the number as the file wrote it, so the
// version step has to stay last.
Button ReadButton(const json& object, int version, bool button4CanBeOnCeiling) {
    if (!object.is_object()) object.at("b");  // the library's error for a non-object
    Button b;
    b.m_ButtonType = ReadInt(Has(object, "button") ? object.at("button") : Member(object, "b"));
    b.m_Channel = ReadInt(Has(object, "channel") ? object.at("channel") : Member(object, "c"));
    b.m_Position = ReadBeat(ReadDouble(Has(object, "position") ? object.at("position") : Member(object, "p")), "button");
    b.m_HoldDuration = ReadBeat(TwoStepNumber(object, "holdDuration", "hd", 0.0f), "button hold");
    b.m_Height = TwoStepNumber(object, "height", "h", 0.0f);
    // Has to run before the renumbering below. In a version 1 file, type 7 gets its zigzag values
    // here and then becomes 7 % 5 = 2, which would no longer pass this test.
    if (b.m_ButtonType >= 5 && b.m_ButtonType <= 8) {
        b.m_StartOfZigZag = JsonGetBoolOr(object, "startOfZigZag", false) || JsonGetBoolOr(object, "zs", false);
        b.m_ZigZagMagnitude = TwoStepNumber(object, "zigZagMagnitude", "zm", 0.0f);
        b.m_ZigZagStartOffset = TwoStepNumber(object, "zigZagStartOffset", "zso", 0.0f);
    }
    if (!button4CanBeOnCeiling && b.m_ButtonType == 4) b.m_Height = 0.0f;
    // Version 1 folds types 5 to 8 onto 0 to 3 and leaves 0 to 4 alone; version 0 counts one
    // lower, so its 0 becomes 1. Other versions keep the number.
    if (version == 1) b.m_ButtonType = b.m_ButtonType % 5;
    else if (version == 0) b.m_ButtonType = b.m_ButtonType + 1;
    return b;
}

std::string LowerAscii(std::string text) {
    // Changes only the letters A to Z; other bytes, such as those of UTF-8 characters, pass
    // through whatever the locale.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string FileNameOf(const std::string& path) {
    // Accepts both separators, so "a\b/c.ogg" gives "c.ogg". A path without one is returned whole,
    // and a path ending in one gives an empty name.
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A range that would place too many notes (or never ends because its values no
// longer change in double precision) ends the reading.
void CheckEntryCount(int64_t count) {
    // A count equal to the limit still passes. Callers that know beforehand that a range is too
    // long pass the limit plus one to force the error.
    if (count > Song::kMaxNotesPerEntry)
        throw std::length_error("a note entry places more than 100000 notes");
}

}  // namespace

// The default constructor runs first, so every member has its starting value before the file is
// read. A missing or broken file does not make construction fail: the folder's sound files are
// still looked at and the current pattern slot still gets a list.
Song::Song(const std::string& folder, SongData* songData) : Song() {
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, false);
    m_Folder = folder;
    // Has to be set before any reading, because GetFolderPath and the readers below go through it.
    // It may be null.
    m_SongData = songData;

    std::stringstream stream;
    bool read = false;
    if (songData && songData->IsUserTrack()) {
        read = FileSystem::ReadFileToStream(stream, GetFolderPath(nullptr, false) + "\\track.json");
    } else {
        const std::string pack = songData ? songData->PackFolder() : std::string();
        const std::string relative = "Songs\\" + folder + "\\song.json";
        bool found = false;
        std::string path = FileSystem::ResolvePath(relative, &found, pack);
        const Game* game = Game::Get();
        const std::string asset = game ? game->m_AssetFolder : std::string(".\\");
        // Made from the asset folder, the pack and the relative path, not from the resolved path.
        // With pack "P" and folder "X" it ends in "DLC\P\Songs\X\song.json"; without a pack the
        // DLC part is left out.
        const std::string keyName = asset + (pack.empty() ? std::string() : "DLC\\" + pack + "\\") + relative;
        read = !path.empty() && FileSystem::CopyFileToStream(stream, asset + path, keyName, found);
    }

    if (read) {
        try {
            const std::string text = stream.str();
            // Checked on the raw text, so a file nested too deeply is turned down before a tree is
            // built from it.
            if (FileSystem::JsonNestingTooDeep(text))
                throw std::length_error("song.json nests deeper than " + std::to_string(FileSystem::kMaxJsonDepth) +
                                        " levels");
            json root = json::parse(text);
            ReadSongFile(root);
        } catch (const std::exception& e) {
            GetScreenChannel() << "Song load error:" << e.what();
            Logger::Get() << "Song load error:" << e.what() << "\n";
        }
    }

    // Comes after the song file, because sound files that its instruments already use must be
    // passed over.
    RefreshInstruments();

    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const Game* game = Game::Get();
    int difficulty = game ? game->m_PlayerCars[0].m_RigLevel : 0;
    // Mode 3 stands for the mode player 0 is in now. When the file gave no list for it, an empty
    // one is put in, so this slot is not null after construction.
    auto& slot = GetPattern(difficulty, 3, 0);
    if (!slot) slot = std::make_unique<ButtonList>();
}

void Song::ReadSongFile(const json& root) {
    const int version = JsonGetIntOr(root, "version", 3);
    // Only a warning: the file is still read, by the rules for version 3.
    if (version > 3) GetNarratedChannel() << "Warning!  This file was created with a newer version of the game.\n";

    m_Volume = JsonGetFloatOr(root, "Volume", m_Volume);
    // The value read above serves as the fallback, so "volume" wins over "Volume", and with
    // neither key the member keeps its value.
    m_Volume = JsonGetFloatOr(root, "volume", m_Volume);
    const bool button4CanBeOnCeiling = JsonGetBoolOr(root, "button4CanBeOnCeiling", false);

    // Has to come before the patterns: a note whose instrument is not found by name gets the
    // game's stop instrument instead.
    ReadInstruments(Member(root, "instruments"));
    if (const json& patterns = Member(root, "patterns"); patterns.is_array())
        for (const auto& pattern : patterns) ReadPattern(pattern);
    ReadButtonLists(Member(root, "buttons"), version, button4CanBeOnCeiling);

    Game* game = Game::Get();
    ReadTrackBlock(*this, Member(root, "track"));
    if (game) {
        // The track belongs to the game and may still hold an earlier song's entries, while
        // FillTutorialTables only appends, so both tables are emptied first.
        game->m_Track->m_TutorialSections.clear();
        game->m_Track->m_ButtonsToDraw.m_Nodes.clear();
        FillTutorialTables(*game->m_Track, m_Folder);
    }

    const std::string key = m_SongData ? m_SongData->m_Key : std::string();
    UnloadSetPieces(true, key);
    if (m_SongData && m_SongData->IsUserTrack()) LoadSetPiecesJson(GetFolderPath(nullptr, false) + "\\SetPieces.json", key);

    // Loaded before the test below, which counts the objects this call put into the world.
    if (game && game->m_WorldEditor) game->m_WorldEditor->LoadWorld(root, this);

    // Settles the flag only while it is still unknown, and only to true. When the editor holds
    // world objects it stays unknown.
    if (m_SongData && !m_SongData->m_TrackSplineAutogenKnown && TrackAllowsSplineAutogen() &&
        (!game || !game->m_WorldEditor || game->m_WorldEditor->WorldObjectCount() == 0)) {
        m_SongData->m_TrackSplineAutogenKnown = true;
        m_SongData->m_TrackSplineAutogen = true;
    }

    ReadTimelines(root);
}

// Works in three passes: collect the entries and queue their samples, load the batch, then build
// the instruments. An entry that is no object is skipped, while a missing name or sample ends the
// collecting.
void Song::ReadInstruments(const json& instruments) {
    if (!instruments.is_array()) return;
    const bool userTrack = m_SongData && m_SongData->IsUserTrack();
    // The samples load side by side; the instruments are made in file order, as
    // an instrument may copy the slices of an earlier one. A type error in an
    // entry stops the list there, after the entries before it are in.
    struct Pending {
        // Points into the parsed tree, which the caller keeps alive until this method returns.
        const json* element;
        std::string sampleName;
        std::string name;
        // The ticket from batch.Add, redeemed with batch.Take after the load. It means nothing
        // when the entry is refused.
        size_t sample;
        bool refused;
    };
    std::vector<Pending> pending;
    SampleBatch batch;
    std::exception_ptr stop;
    try {
        for (const auto& element : instruments) {
            if (!element.is_object()) continue;
            Pending p{&element, Member(element, "sample").get<std::string>(), Member(element, "name").get<std::string>(),
                      0, false};
            // A refused entry still becomes an instrument, without a sample, so notes that name it
            // find it and do not fall back to the stop instrument.
            p.refused = !platform::IsContainedName(p.sampleName);
            if (!p.refused) p.sample = batch.Add(this, GetFolderPath(nullptr, true) + "\\" + p.sampleName, userTrack);
            pending.push_back(std::move(p));
        }
    } catch (...) {
        // Kept for later instead of thrown now. If the third entry lacks a name, the first two are
        // still loaded and added, and then the error goes on to end the reading of the file.
        stop = std::current_exception();
    }
    batch.Load();
    for (Pending& p : pending) {
        std::unique_ptr<Sample> sample;
        if (!p.refused) {
            sample = batch.Take(p.sample);
        } else {
            Logger::Get() << "Song instrument " << p.name << ": sample refused, its name leaves the song folder: "
                          << p.sampleName << "\n";
        }
        AddInstrument(std::make_unique<Instrument>(p.sampleName, std::move(sample), *p.element, this));
    }
    if (stop) std::rethrow_exception(stop);
}

// The map owns the instruments; the list holds plain pointers to the same objects in the order
// they were added. Both must change together under the lock.
void Song::AddInstrument(std::unique_ptr<Instrument> instrument) {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    Instrument* raw = instrument.get();
    auto existing = m_Instruments.find(raw->m_Name);
    if (existing != m_Instruments.end()) {
        // A name given twice: the newer instrument takes the older one's place.
        Logger::Get() << "Song instrument " << raw->m_Name << " given twice; the later one is kept\n";
        // The list is updated before the assignment below, which destroys the older instrument;
        // afterwards its pointer could no longer be compared. The newer one keeps the older one's
        // place in the order.
        for (auto& entry : m_InstrumentList)
            if (entry == existing->second.get()) entry = raw;
        existing->second = std::move(instrument);
        return;
    }
    m_Instruments.emplace(raw->m_Name, std::move(instrument));
    m_InstrumentList.push_back(raw);
}

void Song::ReadButtonLists(const json& lists, int version, bool button4CanBeOnCeiling) {
    if (!lists.is_array()) return;
    for (const auto& element : lists) {
        if (!element.is_object()) continue;
        // Taken anew for each list, so another thread waiting for it can get in between two lists.
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const int difficulty = ParseDifficulty(Member(element, "name").get<std::string>());
        const json& modeValue = Member(element, "mode");
        const int mode = ParseGameMode(modeValue.is_string() ? modeValue.get<std::string>() : std::string());
        auto& slot = GetPattern(difficulty, mode, 0);
        // Replaces whatever the slot held, so of two lists for the same difficulty and mode the
        // later one stays. An entry without a "buttons" array leaves an empty list, not null.
        slot = std::make_unique<ButtonList>();
        if (m_SongData && difficulty >= 0 && difficulty < SongData::kDifficultyCount)
            // The song's card may be drawn meanwhile.
            RelaxedStore(m_SongData->m_Rating[difficulty], JsonGetFloatOr(element, "rating", 0.0f));
        const json& buttons = Member(element, "buttons");
        if (!buttons.is_array()) continue;
        slot->reserve(buttons.size());
        for (const auto& object : buttons) {
            // A button that raises an error ends the whole reading; the buttons before it stay in
            // the slot.
            Button b = ReadButton(object, version, button4CanBeOnCeiling);
            if (b.m_ButtonType != -1) slot->push_back(b);
        }
    }
}

void Song::ReadTimelines(const json& root) {
    // Without song data there is nowhere to store the timelines, so only the tempo map is rebuilt.
    if (!m_SongData) {
        RebuildTempoMap();
        return;
    }
    auto& bpm = m_SongData->m_BPMChanges.m_Timeline;
    // The timelines live in the song data, which is handed in from outside and may carry values
    // from an earlier load, so each is emptied before it is filled.
    bpm.m_Nodes.clear();
    if (const json& changes = Member(root, "bpmChanges"); changes.is_array()) {
        for (const auto& change : changes)
            bpm.SetValue(ReadBeat(JsonGetDoubleOr(change, "position", 0.0), "bpmChanges"),
                         JsonGetFloatOr(change, "bpm", 0.0f), 0);
    }
    // Written after the list of changes, so that the plain "bpm" number is the last one set for
    // beat 0.
    if (const json& start = Member(root, "bpm"); start.is_number()) bpm.SetValue(Position(0.0f), start.get<float>(), 0);
    // Guarantees at least one tempo before the map is rebuilt: a file with neither key runs at 128
    // from beat 0.
    if (bpm.m_Nodes.empty()) bpm.SetValue(Position(0.0f), 128.0f, 0);

    auto& speed = m_SongData->m_GameSpeedChanges.m_Timeline;
    speed.m_Nodes.clear();
    if (const json& changes = Member(root, "gameSpeedChanges"); changes.is_array()) {
        for (const auto& change : changes)
            speed.SetValue(ReadBeat(JsonGetDoubleOr(change, "position", 0.0), "gameSpeedChanges"),
                           static_cast<float>(JsonGetDoubleOr(change, "rate", 1.0)), 0);
    }

    auto& pauses = m_SongData->m_Pauses.m_Timeline;
    pauses.m_Nodes.clear();
    if (const json& list = Member(root, "pauses"); list.is_array()) {
        for (const auto& pause : list)
            pauses.SetValue(ReadBeat(JsonGetDoubleOr(pause, "position", 0.0), "pauses"),
                            JsonGetFloatOr(pause, "duration", 0.0f), 0);
    }

    m_SongData->m_Stretch.m_Timeline.FromJson(Member(root, "Stretch"), 1.0f);
    // Stays last, so that the map is built from the timelines just read and not from the earlier
    // ones.
    RebuildTempoMap();
}

// Returns the slot itself, so callers can put a list in it; the slot may hold null. Mode 3 is
// replaced by the given player's current mode, or by 0 when there is no game.
std::unique_ptr<Song::ButtonList>& Song::GetPattern(int difficulty, int mode, int player) {
    if (mode == 3) {
        const Game* game = Game::Get();
        mode = game ? game->GameModeForPlayer(player) : 0;
    }
    return m_Patterns[mode][difficulty];
}

// An entry places its notes by the first form that fits: an array of positions, a range of beats,
// a range of measures, or else a single note. Errors leave the notes already placed in the song.
void Song::ReadPattern(const json& pattern) {
    const json& notes = Member(pattern, "notes");
    if (!notes.is_array()) return;
    for (const auto& entry : notes) {
        if (entry.is_array()) entry.at("instrument");  // the library's error for an array entry
        if (!entry.is_object()) continue;
        // The entry's instrument is read with the first note it places: an entry
        // that places none cannot fail the load.
        std::optional<InstrumentNote> parsed;
        auto add = [this, &parsed, &entry](const Position& at) {
            // Parsed once and copied for each further note, so the instrument is looked up once
            // per entry; only the position differs between the copies.
            if (!parsed) parsed = ParseInstrumentNote(entry, this);
            InstrumentNote note = *parsed;
            note.m_Position = at;
            m_InstrumentNotes.push_back(std::make_unique<InstrumentNote>(note));
        };
        if (const json& positions = Member(entry, "position"); positions.is_array()) {
            CheckEntryCount(static_cast<int64_t>(positions.size()));
            for (const auto& p : positions) add(ReadBeat(p.get<double>(), "note"));
        } else if (const json& range = Member(entry, "positionrange"); range.is_array()) {
            // A range with fewer than two values reads null here and raises the type error.
            const double a = (range.size() > 0 ? range[0] : kNull).get<double>();
            const double b = (range.size() > 1 ? range[1] : kNull).get<double>();
            // A range too long, or one whose values no longer change in double precision.
            if (b - a >= static_cast<double>(Song::kMaxNotesPerEntry) || (b >= a && a + 1.0 == a))
                CheckEntryCount(Song::kMaxNotesPerEntry + 1);
            int64_t count = 0;
            for (double x = a; b >= x; x += 1.0) {
                // Also stops a range that stalls midway: from 2^53 - 2 to 2^53 + 2 the first steps
                // do move, but at 2^53 adding 1 rounds back to the same value.
                CheckEntryCount(++count);
                add(ReadBeat(x, "note"));
            }
        } else if (const json& measures = Member(entry, "measurerange"); measures.is_array()) {
            const double a = (measures.size() > 0 ? measures[0] : kNull).get<double>();
            const double b = (measures.size() > 1 ? measures[1] : kNull).get<double>();
            double step = 1.0;
            if (measures.size() > 2 && measures[2].is_number_float()) step = measures[2].get<double>();
            // A step of 0 or below would break the division in the next test and keep the loop
            // from moving towards its end.
            if (!(step > 0.0)) throw std::invalid_argument("measurerange step must be above 0");
            if ((b - a) / step >= static_cast<double>(Song::kMaxNotesPerEntry) || (b >= a && a + step == a))
                CheckEntryCount(Song::kMaxNotesPerEntry + 1);
            int64_t count = 0;
            for (double m = a; b >= m; m += step) {
                CheckEntryCount(++count);
                // Measures count from 1 and have four beats: measure 1 is beat 0, and measure 3.5
                // is beat 10.
                Position p = ReadBeat((m - 1.0) * 4.0, "note");
                const float v = p.value;
                // Pulls a value within 0.01 of a half beat onto it, which absorbs rounding from
                // measures written with few digits: measure 1.624 gives 2.496, which becomes 2.5.
                // Values near whole beats are left as they are.
                const float half = std::floor(v) + 0.5f;
                if (std::fabs(half - v) < 0.01f) p = Position(half);
                add(p);
            }
        } else {
            m_InstrumentNotes.push_back(std::make_unique<InstrumentNote>(ParseInstrumentNote(entry, this)));
        }
    }
}

// Instrument and channel are required; position and volume keep the note's defaults when absent. A
// "position" number wins over "measure". An unknown name gives the game's stop instrument, or null
// when there is no game.
InstrumentNote Song::ParseInstrumentNote(const json& note, Song* song) {
    InstrumentNote result;
    const std::string name = Member(note, "instrument").get<std::string>();
    Instrument* instrument = song ? song->FindInstrument(name) : nullptr;
    if (!instrument) {
        const Game* game = Game::Get();
        instrument = game ? game->m_StopInstrument.get() : nullptr;
    }
    result.m_Instrument = instrument;
    result.m_Channel = ReadInt(Member(note, "channel"));
    if (const json& p = Member(note, "position"); p.is_number()) {
        result.m_Position = ReadBeat(p.get<double>(), "note");
    } else if (const json& m = Member(note, "measure"); m.is_number()) {
        result.m_Position = ReadBeat((m.get<double>() - 1.0) * 4.0, "note");
    }
    if (const json& v = Member(note, "volume"); v.is_number()) result.m_Volume = v.get<float>();
    return result;
}

// The map keeps ownership. The pointer ends its life when AddInstrument replaces an instrument of
// the same name.
Instrument* Song::FindInstrument(const std::string& name) const {
    auto it = m_Instruments.find(name);
    return it == m_Instruments.end() ? nullptr : it->second.get();
}

std::string Song::GetName() const { return m_SongData ? m_SongData->m_Name : std::string(); }

std::string Song::GetFolderPath(bool* isUserTrack, bool skipPackPrefix) const {
    if (!m_SongData) {
        if (isUserTrack) *isUserTrack = false;
        return std::string();
    }
    return m_SongData->GetFolderPath(isUserTrack, skipPackPrefix);
}

// Only adds: instruments already present are neither changed nor removed, so notes pointing at
// them stay valid. The lock is held during the loading of the samples too.
void Song::RefreshInstruments() {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    if (!m_SongData) return;
    bool userTrack = false;
    std::string folder = m_SongData->GetFolderPath(&userTrack, false);
    // For tracks that are not the user's, the folder is relative to the asset folder, so that is
    // put in front.
    if (!userTrack) {
        const Game* game = Game::Get();
        folder = (game ? game->m_AssetFolder : std::string(".\\")) + folder;
    }
    // Folders inside an archive cannot be listed.
    if (FileSystem::IsZipPath(folder)) return;
    // Which files become instruments is settled first, in listing order; their
    // samples then load side by side.
    struct Pending {
        std::string name;
        size_t sample;
        bool skipped;
    };
    std::vector<Pending> pending;
    std::set<std::string> added;
    SampleBatch batch;
    for (const std::string& entry : FileSystem::ListDirectory(folder)) {
        const std::string name = LowerAscii(FileNameOf(entry));
        // Protects the substr below, whose start would wrap around for a name shorter than three
        // characters.
        if (name.size() <= 3) continue;
        const std::string ending = name.substr(name.size() - 3);
        if (ending != "ogg" && ending != "wav") continue;
        if (name == "preview.wav" || name == "preview.ogg") continue;
        if (platform::DirectoryExistsOnDisk(entry)) continue;
        // A file is passed over when this listing already queued it or an instrument already uses
        // it as its sample. Names are lowered first, so "Kick.wav" and "kick.wav" count as one.
        bool known = added.count(name) != 0;
        for (const auto& [key, instrument] : m_Instruments)
            if (instrument->m_SampleFile == name) known = true;
        if (known) continue;
        // Here an instrument has the file's name but plays a different sample. The entry is queued
        // only so that it is logged in listing order.
        if (m_Instruments.count(name) != 0) {
            pending.push_back({name, 0, true});
            continue;
        }
        added.insert(name);
        pending.push_back({name, batch.Add(this, folder + "\\" + name, true), false});
    }
    batch.Load();
    for (const Pending& p : pending) {
        if (p.skipped) {
            // Replacing it would leave that instrument's notes pointing nowhere.
            Logger::Get() << "Song folder file " << p.name
                          << " skipped: an instrument of the song file has that name\n";
            continue;
        }
        auto instrument = std::make_unique<Instrument>(p.name, p.name, batch.Take(p.sample), true);
        instrument->m_Slices.emplace_back(0.0f);
        instrument->m_Autogenerated = true;
        Instrument* raw = instrument.get();
        // The name was checked against the map and against this listing, so the insertion takes
        // place. Had the key existed, the new instrument would be destroyed and the list would
        // keep a dead pointer.
        m_Instruments.emplace(p.name, std::move(instrument));
        m_InstrumentList.push_back(raw);
    }
}

// The plain way builds the sample without a song and links it afterwards; the other way hands the
// song to the constructor. In both, the old sample is released only once the new one has been
// built.
void LoadSample(Song* song, std::unique_ptr<Sample>& out, std::string path, bool plain) {
    if (plain) {
        out = std::make_unique<Sample>(path);
        out->m_Song = song;
    } else {
        out = std::make_unique<Sample>(path, song);
    }
}

// Appends without clearing, so the caller empties both tables first. The folder name must match
// exactly, including case; for any other folder nothing is added.
void FillTutorialTables(Track& track, const std::string& folder) {
    struct Flags {
        float at;
        bool f[5];
    };
    auto add = [&track](std::initializer_list<std::pair<float, float>> sections, std::initializer_list<Flags> nodes) {
        // Sections are start and end beats and need not touch: in "Tutorial", beats 128 to 132 lie
        // in none.
        for (const auto& [start, end] : sections) track.m_TutorialSections.emplace_back(Position(start), Position(end));
        for (const auto& node : nodes) {
            Track::WhichButtonsToDraw value;
            // Copies the five flags in order, so the node {50, {0, 1, 0, 0, 0}} sets only index 1
            // at beat 50.
            for (int i = 0; i < 5; ++i) value.m_Flags[i] = node.f[i];
            track.m_ButtonsToDraw.SetValue(Position(node.at), value, 0);
        }
    };
    if (folder == "Tutorial") {
        add({{0, 52}, {52, 128}, {132, 172}, {198, 268}},
            {{-1, {1, 0, 0, 0, 0}}, {50, {0, 1, 0, 0, 0}}, {93, {0, 0, 1, 0, 0}}, {132, {0, 1, 1, 0, 0}},
             {200, {1, 1, 1, 0, 0}}});
    } else if (folder == "DriftTutorial") {
        add({{-1, 48}, {49, 91}, {93, 126}, {175, 191}, {192, 254}, {254, 286}, {286, 320}},
            {{-1.5f, {0, 0, 0, 0, 1}}, {48, {0, 0, 0, 1, 0}}, {92, {0, 0, 0, 1, 1}}, {110, {0, 1, 1, 0, 0}},
             {174, {0, 0, 0, 1, 1}}, {192, {0, 0, 0, 1, 0}}, {224, {0, 0, 0, 0, 1}}, {254, {1, 1, 1, 1, 1}}});
    } else if (folder == "Vortessa") {
        add({{-1, 30}, {30, 46}, {46, 62}, {62, 80}}, {});
    }
}
