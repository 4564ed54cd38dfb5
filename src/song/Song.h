#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/Position.h"
#include "song/SongCommand.h"
#include "song/Timeline.h"

class Car;
class SongData;

// A loaded song. This holds its time base: the tempo map (beats to audio
// seconds), the game-speed and pause maps (audio seconds to track seconds) and
// the per-player note commands. Song loading fills in the rest.
class Song {
public:
    struct BPMChange {
        float bpm = 0.0f;
        double seconds = 0.0;  // audio time at which the change takes effect
    };

    Song();
    explicit Song(SongData* songData);
    ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // Rebuilds the four maps and the entry's tempo range from the entry's
    // "bpmChanges", "gameSpeedChanges" and "pauses".
    void RebuildTempoMap();

    float GetStartBPM() const;
    float GetBPMAt(float beats, int* index = nullptr) const;

    double PositionToSeconds(double beats) const;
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

    // Commands of a player's list with times in [from, to], both included: true
    // with their first and last index. `nearest` is the command nearest the
    // middle of the range (-1 for an empty list); first and last are left
    // alone when nothing lies in the range.
    bool FindCommandsInRange(int64_t from, int64_t to, int& first, int& last, int& nearest, int player) const;

    SongData* m_SongData = nullptr;
    Timeline<BPMChange, Position, true> m_TempoMap;
    std::vector<std::unique_ptr<SongCommand>> m_PlayerCommands[2];
    Timeline<float, double> m_SpeedMap;
    Timeline<float, double> m_InverseSpeedMap;
    Timeline<double, double> m_PauseMap;

private:
    // Integral of the rate up to audio time a, and the rate there.
    double SpeedIntegral(double audioSeconds, float* rate) const;
};

// Samples of playback for samples of song time at the game's playback speed.
int64_t ScaleSamplesByPlaybackSpeed(int64_t samples);

// Factor by which the note scroll follows a tempo for a difficulty, a power of two.
double ScrollMultiplier(double bpm, int difficulty);

// A tempo the maps can divide by: a finite number above 0.
inline bool IsUsableTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0; }
