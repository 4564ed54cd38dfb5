#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "song/Button.h"
#include "song/InstrumentNote.h"
#include "song/Position.h"
#include "song/SongCommand.h"
#include "song/SongNote.h"
#include "song/SongTimeMaps.h"
#include "song/Timeline.h"

class Car;
class Instrument;
class Sample;
class Song;
class SongData;

// Which time maps a thread's queries on a song read while a pin holds.
struct SongMapsPinSlot {
    const Song* song = nullptr;
    const SongTimeMaps* maps = nullptr;
};
extern constinit thread_local SongMapsPinSlot t_SongMapsPin;

// Guards every song's note lists, instrument map and list and generated
// commands. Recursive: loaders call helpers that take it again.
extern std::recursive_mutex g_SongCommandsMutex;

// A loaded song: its instruments, the instrument notes that place them on the
// beat axis, the playable note lists per game mode and difficulty, the tempo
// map (beats to audio seconds), the game-speed and pause maps (audio seconds to
// track seconds) and the per-player note commands.
class Song {
public:
    using BPMChange = SongTimeMaps::BPMChange;

    // A node value of a player's steering timeline: lane value 1 from the start of
    // a steering hold, 0 from its end, and a copy of that hold's note.
    struct SteeringLanes {
        int32_t m_LaneValue = 0;
        SongNote m_Note;

        SteeringLanes() = default;
        SteeringLanes(int32_t laneValue, SongNote note) : m_LaneValue(laneValue), m_Note(std::move(note)) {}
    };

    using ButtonList = std::vector<Button>;

    // An empty song with no entry and no folder (the holder of the interface sounds).
    Song();
    // An empty song for a catalogue entry, without reading its file.
    explicit Song(SongData* songData);
    // Loads the song file of the folder: "song.json" below "Songs\\" (of the
    // entry's pack), or "track.json" of a user track. A missing or faulty file is
    // reported and leaves a usable song.
    Song(const std::string& folder, SongData* songData);
    ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // The note-list slot for a difficulty and game mode; mode 3 stands for the
    // player's current game mode. Empty map entries are made on demand.
    std::unique_ptr<ButtonList>& GetPattern(int difficulty, int mode, int player);
    // Appends the notes of one pattern object to m_InstrumentNotes.
    void ReadPattern(const nlohmann::json& pattern);
    static InstrumentNote ParseInstrumentNote(const nlohmann::json& note, Song* song);
    // Makes an instrument of each sound file of the song's folder that is not one yet.
    void RefreshInstruments();
    Instrument* FindInstrument(const std::string& name) const;
    // The entry's name, or empty without an entry.
    std::string GetName() const;
    // The entry's folder (see SongData::GetFolderPath); empty without an entry.
    std::string GetFolderPath(bool* isUserTrack, bool skipPackPrefix) const;

    // Most notes one note entry may place; more ends the reading as a load error.
    static constexpr int64_t kMaxNotesPerEntry = 100000;

    // Rebuilds the four maps and the entry's tempo range from the entry's
    // "bpmChanges", "gameSpeedChanges" and "pauses", and publishes them.
    void RebuildTempoMap();

    // Keeps the time maps published when it is made for this thread's queries
    // on the song, for the pin's life: a rebuild on another thread meanwhile
    // publishes new ones beside these. The render thread pins them for each
    // frame. A pin inside another of the same song keeps the outer one's maps;
    // a null song pins nothing.
    class MapsPin {
    public:
        explicit MapsPin(const Song* song);
        // The rebuild's own: this thread's queries read maps not yet published.
        MapsPin(const Song* song, std::shared_ptr<const SongTimeMaps> maps);
        ~MapsPin();
        MapsPin(const MapsPin&) = delete;
        MapsPin& operator=(const MapsPin&) = delete;

    private:
        SongMapsPinSlot m_Previous;
        bool m_Owns = false;
    };

    // The maps this thread's queries read: its pin's, else the published ones
    // (what the thread that rebuilds them reads). Only that thread, the main
    // thread or the loading thread of a song still loading, reads unpinned.
    const SongTimeMaps& Maps() const {
        const SongMapsPinSlot& pin = t_SongMapsPin;
        if (pin.song == this) return *pin.maps;
        return *m_Maps;
    }
    // Replaces the published maps (RebuildTempoMap's last step; tests set raw maps).
    void PublishMaps(std::shared_ptr<const SongTimeMaps> maps);

    // The entry's tempo at beat 0 as it stands now: the thread that edits the
    // entry reads it; the time conversions read the copy in Maps().
    float GetStartBPM() const;
    float GetBPMAt(float beats, int* index = nullptr) const;

    double PositionToSeconds(double beats) const;
    // The same when the caller holds the beats' snap already (Position(float(beats))).
    double PositionToSeconds(double beats, const Position& snapped) const;
    int64_t PositionToSamples(double beats) const;
    double SecondsToPosition(double seconds) const;
    double SamplesToPosition(int64_t samples) const;

    double AudioToTrackSeconds(double audioSeconds) const;
    int64_t AudioToTrackSamples(int64_t audioSamples) const;
    double TrackToAudioSeconds(double trackSeconds) const;
    // Track seconds per audio second at an audio time; 0 inside a pause.
    double TrackSpeedAt(double audioSeconds) const;

    // Beats per section of the scrolling display at a beat, for a rig.
    double GetScrollRate(double beats, const Car& car) const;
    // Beat lines from each tempo change to the next (to the song end after the
    // last), denser for slow tempos and sparser for fast ones.
    std::vector<Position> GetBeatPositions(float step) const;

    bool m_CommandsDirty = false;
    bool m_CommandsForEditing = false;

    // Commands of a player's list with times in [from, to], both included: true
    // with their first and last index. `nearest` is the command nearest the
    // middle of the range (-1 for an empty list); first and last are left
    // alone when nothing lies in the range.
    bool FindCommandsInRange(int64_t from, int64_t to, int& first, int& last, int& nearest, int player) const;

    using CommandList = std::vector<std::unique_ptr<SongCommand>>;
    // The command of a player's list at exactly this position, or a new one
    // appended to `fresh` (which is not searched). The caller merges `fresh`
    // into the list and sorts it when its pass ends.
    std::unique_ptr<SongCommand>& FindOrCreateCommand(const Position& position, int player, CommandList& fresh);
    // Index of the command nearest a time (of two equally near, the later); -1
    // for an empty list.
    int FindNearestCommand(int64_t time, int player) const;
    // FindCommandsInRange over [centre - width / 2, centre + width / 2].
    bool FindCommandsAround(int64_t centre, int64_t width, int& first, int& last, int& nearest, int player) const;
    // Calls f, in list order, for every command within windowSeconds / 2 of
    // command `index` on either side (itself included) with its signed distance
    // in seconds, positive for earlier commands.
    using CommandVisitor = std::function<void(int index, SongCommand* command, float seconds)>;
    void ForEachCommandAround(int player, int index, float windowSeconds, const CommandVisitor& f) const;

    // ---- Saving ----
    // Writes a user track back to its "track.json" (after moving the ten older
    // versions one backup number up). True only when the file was written; the
    // progress and any failure are posted as screen messages.
    // True when written; otherwise `failure` (when given) gets the first
    // "NOT SAVED FAILED TO ..." line that was posted.
    bool Save(std::string* failure = nullptr);
    // The song file's object as Save writes it. `current` is the entry of the
    // calling thread's current song (null without one): the preview volume, the
    // limiter settings and the connector switch are taken from it.
    nlohmann::json ToSongFileJson(SongData* current);

    // ---- Note commands ----
    // Rebuilds both players' command lists from the patterns and hands the mixer
    // a copy. With `editing` set, lists already built for editing are kept
    // unless `force` marks them dirty.
    void GenerateCommands(bool editing, bool force);
    // The visible-cue generator, also the first stage of the accessible modes.
    void GenerateStandardCommands(int player);
    // Lateral extents of the line notes of the player's pattern, chain by chain.
    void LayOutZigZagLanes(int player);
    void GenerateCallAndResponseCommands(int player);
    void GenerateAudibleCueCommands(int player);
    // Four claps before the first beat, one per folded beat; player 0 only.
    void AddCountIn(int player);
    // Lateral extents of line notes when lanes are shuffled or simplified.
    void LayOutLineNotes(int player);
    // Finishing touches of a player's list once its generator has run.
    void PostProcessCommands(int player);
    // Makes the two players' lists the same length, step for step.
    void AlignPlayerCommands();
    // Optional passes of the standard generator: the accessibility settings,
    // and tutorials, practice and mission situations.
    void RunAccessibilityPasses(int player);
    void RunSituationPasses(int player);

    // The call-and-response section of a beat: the tempo change it counts from
    // (0 before the first) and the section length in beats before the tempo fold.
    struct CallAndResponseSection {
        double m_Start = 0.0;
        double m_Beats = 4.0;
    };
    CallAndResponseSection GetCallAndResponseSection(float position, const Car& rig) const;

    // Difficulty of a player's notes over [from, to] (the whole list without
    // `rangeGiven`; a `to` of -1 means the last command): capped note weights per
    // second, times 5. Stores every playable note's weight in range.
    float ComputeRating(int player, Position from = Position(), Position to = Position(), bool rangeGiven = false);

    SongData* m_SongData = nullptr;
    std::vector<std::unique_ptr<SongCommand>> m_PlayerCommands[2];
    std::vector<std::unique_ptr<InstrumentNote>> m_InstrumentNotes;
    std::map<std::string, std::unique_ptr<Instrument>> m_Instruments;
    // The same instruments in order of creation.
    std::vector<Instrument*> m_InstrumentList;
    std::string m_Folder;
    // Game mode -> difficulty -> note list (a list may be null).
    std::map<int, std::map<int, std::unique_ptr<ButtonList>>> m_Patterns;
    Timeline<SteeringLanes, Position, true> m_SteeringLanes[2];
    float m_Volume = 0.75f;

private:
    // RebuildTempoMap's work, into a set not yet published.
    void BuildTimeMaps(SongTimeMaps& maps);
    // Swapped whole under m_MapsMutex, which is held only for the swap or a copy.
    std::shared_ptr<const SongTimeMaps> m_Maps = std::make_shared<const SongTimeMaps>();
    mutable std::mutex m_MapsMutex;
    // Integral of the rate up to audio time a, and the rate there.
    double SpeedIntegral(double audioSeconds, float* rate) const;
    // The reading steps of the constructor that a load error may cut short.
    void ReadSongFile(const nlohmann::json& root);
    void ReadInstruments(const nlohmann::json& instruments);
    void ReadButtonLists(const nlohmann::json& lists, int version, bool button4CanBeOnCeiling);
    void ReadTimelines(const nlohmann::json& root);
    // Stores an instrument under its name; one of the same name is dropped.
    void AddInstrument(std::unique_ptr<Instrument> instrument);
};

// Makes the sample of a file for a song: by the path itself (plain) or through
// the song's content pack. A sample `out` held before is destroyed.
void LoadSample(Song* song, std::unique_ptr<Sample>& out, std::string path, bool plain);

// Appends the tutorial sections and which-buttons nodes of the three built-in
// tutorial folders; other folders get none.
class Track;
void FillTutorialTables(Track& track, const std::string& folder);

// Samples of playback for samples of song time at the game's playback speed.
int64_t ScaleSamplesByPlaybackSpeed(int64_t samples);

// Factor by which the note scroll follows a tempo for a difficulty, a power of two.
double ScrollMultiplier(double bpm, int difficulty);

// Beats of a call-and-response section: 4 in a button tutorial, else by the
// "cnrSectionSize" setting (0: 4, 1: 2, 2: 8).
double CallAndResponseSectionBeats();

// Moves a pass's new commands into the player's list and sorts it by time.
void MergeFreshCommands(Song::CommandList& commands, Song::CommandList& fresh);
// The power of two that brings a tempo into [low, high] (1 for an unusable tempo).
double FoldTempoFactor(double bpm, double low, double high);
// Beats by which an audible cue leads its note, by the "audioCuesGap" setting.
double AudioCueGapBeats(int setting);

// A tempo the maps can divide by: a finite number above 0.
inline bool IsUsableTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0; }

// The song's "gameVersion"; 1 without a song or its data.
int GameVersionOf(const Song* song);
