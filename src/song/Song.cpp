/*
 * Converts between beats, audio seconds and track seconds, and derives beat lines and scroll rates
 * from the tempo. A rebuild turns the entry's tempo, speed and pause timelines into one set of
 * maps and publishes it whole; the conversions read that set through Maps(), which prefers a set
 * pinned by the calling thread. Beats become audio seconds by the tempo map, and audio seconds
 * become track seconds by integrating the speed and taking out the pauses. An edited entry does
 * not reach the conversions until the next rebuild.
 */
#include "song/Song.h"

#include <cfloat>
#include <cmath>

#include "audio/Instrument.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/RelaxedAccess.h"
#include "library/SongData.h"
#include "race/Car.h"

namespace {

constexpr double kSampleRate = 44100.0;
constexpr float kFallbackBPM = 128.0f;

using SpeedSource = Timeline<float, Position, true>;

// The source value at or before p; the source's default before its first node.
float HeldOrDefault(const SpeedSource& source, float p) {
    int i = source.IndexAtOrBefore(p);
    return i < 0 ? source.m_DefaultNode.m_Value : source.m_Nodes[static_cast<size_t>(i)].m_Value;
}

}  // namespace

Song::Song() = default;

Song::Song(SongData* songData) : Song() { m_SongData = songData; }

Song::~Song() = default;

// One slot a thread: a pin of another song hides the outer one until it ends.
constinit thread_local SongMapsPinSlot t_SongMapsPin;

namespace {

// The maps this thread's pins keep, innermost last. Kept by the thread, not by
// the pins: a crash the render thread's guard recovers from leaves its frame's
// pin behind, and the thread's end still frees what it kept.
thread_local std::vector<std::shared_ptr<const SongTimeMaps>> t_PinnedMaps;

}  // namespace

Song::MapsPin::MapsPin(const Song* song) : m_Previous(t_SongMapsPin) {
    // Nothing is pushed in this case, so m_Owns stays false and the destructor just writes back
    // the slot as it was.
    if (!song || m_Previous.song == song) return;
    std::shared_ptr<const SongTimeMaps> maps;
    {
        // The lock covers just the copy; once this thread shares ownership, a publish elsewhere
        // cannot free the set.
        std::lock_guard<std::mutex> lock(song->m_MapsMutex);
        maps = song->m_Maps;
    }
    t_SongMapsPin = {song, maps.get()};
    t_PinnedMaps.push_back(std::move(maps));
    m_Owns = true;
}

Song::MapsPin::MapsPin(const Song* song, std::shared_ptr<const SongTimeMaps> maps)
    : m_Previous(t_SongMapsPin), m_Owns(true) {
    // Takes the slot even when the same song is already pinned, because the rebuild's conversions
    // must read the new set and not the outer pin's.
    t_SongMapsPin = {song, maps.get()};
    t_PinnedMaps.push_back(std::move(maps));
}

Song::MapsPin::~MapsPin() {
    // The slot goes back before the set is released, so it is not left pointing at a freed one.
    // Popping the last entry relies on a thread's pins ending in the reverse order of their
    // making.
    t_SongMapsPin = m_Previous;
    if (m_Owns) t_PinnedMaps.pop_back();
}

void Song::PublishMaps(std::shared_ptr<const SongTimeMaps> maps) {
    std::shared_ptr<const SongTimeMaps> previous;
    {
        std::lock_guard<std::mutex> lock(m_MapsMutex);
        previous = std::move(m_Maps);
        m_Maps = std::move(maps);
    }
    // `previous` goes here, outside the lock, unless a pin still holds it.
}

void Song::RebuildTempoMap() {
    // Built aside and published whole; this thread's own conversions below
    // read the set being built.
    auto next = std::make_shared<SongTimeMaps>();
    SongTimeMaps& maps = *next;
    {
        // Ends with this block, before the publishing. If an outer pin of this song exists on the
        // thread, its queries go on reading the older maps until that pin ends.
        const MapsPin building(this, next);
        BuildTimeMaps(maps);
    }
    PublishMaps(std::move(next));
}

// Fills the set in order of dependence: tempos first, since speed changes are keyed by audio
// seconds, then speeds and their inverse, and pauses last, since their keys are track seconds. The
// conversions called here read this half-built set through the caller's pin, so a step can use
// just what earlier steps have filled.
void Song::BuildTimeMaps(SongTimeMaps& maps) {
    const Game* game = Game::Get();
    const bool flat = game && game->m_FlatTrackEnabled;

    SpeedSource flatSpeed;
    SpeedSource noPauses;
    SpeedSource noTempo;
    // Speed 1 from beat 0 serves both the flat track and a song without an entry. The flat setting
    // leaves the tempo changes in force.
    flatSpeed.SetValue(Position(0.0f), 1.0f, 0);
    const SpeedSource& tempoSource = m_SongData ? m_SongData->m_BPMChanges.m_Timeline : noTempo;
    const SpeedSource* speedSource = &flatSpeed;
    const SpeedSource* pauseSource = &noPauses;
    if (!flat && m_SongData) {
        speedSource = &m_SongData->m_GameSpeedChanges.m_Timeline;
        pauseSource = &m_SongData->m_Pauses.m_Timeline;
    }

    // Tempo changes, skipping tempos no conversion could divide by.
    const float start = GetStartBPM();
    maps.m_StartBPM = start;
    maps.m_TempoMap.m_Nodes.clear();
    int skipped = 0;
    for (const auto& node : tempoSource.m_Nodes) {
        if (!IsUsableTempo(node.m_Value)) {
            ++skipped;
            continue;
        }
        maps.m_TempoMap.m_Nodes.emplace_back(node.m_Position, BPMChange{node.m_Value, 0.0}, 0, false);
    }
    if (skipped > 0)
        Logger::Get() << "Tempo map: skipped " << skipped << " tempo change(s) that are not above 0\n";
    if (maps.m_TempoMap.m_Nodes.empty())
        maps.m_TempoMap.m_Nodes.emplace_back(Position(0.0f), BPMChange{kFallbackBPM, 0.0}, 0, false);

    float prevPosition = 0.0f;
    double prevBPM = start;
    double seconds = 0.0;
    for (auto& change : maps.m_TempoMap.m_Nodes) {
        // The stretch up to a change runs at the tempo before it. With 120 at beat 0 and 60 at
        // beat 8, the changes get 0 and 60 / 120 * 8 = 4 seconds.
        seconds = seconds + 60.0 / prevBPM * static_cast<double>(change.m_Position.value - prevPosition);
        change.m_Value.seconds = seconds;
        prevPosition = change.m_Position.value;
        prevBPM = change.m_Value.bpm;
    }

    if (m_SongData) {
        float highest = 0.0f;
        float lowest = FLT_MAX;
        for (const auto& change : maps.m_TempoMap.m_Nodes) {
            highest = std::max(highest, change.m_Value.bpm);
            lowest = std::min(lowest, change.m_Value.bpm);
        }
        m_SongData->m_HighestBPM = highest;
        m_SongData->m_LowestBPM = lowest;
    }

    maps.m_SpeedMap.m_Nodes.clear();
    maps.m_SpeedMap.SetValue(0.0, 1.0f, 0);
    for (const auto& node : speedSource->m_Nodes) {
        if (node.m_Position.value < 0.0f) continue;
        // The floor keeps the reciprocal taken for the inverse map finite, at about 1000 at most.
        float rate = node.m_Value <= 0.001f || std::isnan(node.m_Value) ? 0.001f : node.m_Value;
        maps.m_SpeedMap.SetValue(PositionToSeconds(node.m_Position.value), rate, 0);
    }

    // With no pauses yet, track time here is the speed integral alone.
    maps.m_PauseMap.m_Nodes.clear();
    maps.m_InverseSpeedMap.m_Nodes.clear();
    for (const auto& node : maps.m_SpeedMap.m_Nodes)
        maps.m_InverseSpeedMap.SetValue(AudioToTrackSeconds(node.m_Position), 1.0f / node.m_Value, 0);

    for (const auto& node : pauseSource->m_Nodes) {
        float p = node.m_Position.value;
        if (p < 0.0f) continue;
        double m = HeldOrDefault(*speedSource, p);
        double bpm = GetBPMAt(p);
        // A pause is given in beats and stored in track seconds, at the tempo and speed in force
        // where it starts: 2 beats at 120 and speed 1.5 give 0.5 * 2 * 1.5 = 1.5.
        double length = (1.0 / (bpm / 60.0)) * static_cast<double>(node.m_Value) * m;
        // Pauses stored so far are already taken out of this key, so the order of adding matters.
        // At speed 1, after a 1 second pause at 4, a pause at audio second 10 gets key 9.
        double key = AudioToTrackSeconds(PositionToSeconds(p));
        maps.m_PauseMap.SetValue(key, length, 0);
    }
}

float Song::GetStartBPM() const {
    if (!m_SongData || m_SongData->m_BPMChanges.m_Timeline.m_Nodes.empty()) return kFallbackBPM;
    const auto& source = m_SongData->m_BPMChanges.m_Timeline;
    // The last usable tempo at or before beat 0; the entry's default when none.
    int i = source.IndexAtOrBefore(0.0f);
    // An unusable tempo is passed over for the one before it: 120 at beat -4 and 0 at beat 0 give
    // 120.
    for (; i >= 0; --i) {
        float bpm = source.m_Nodes[static_cast<size_t>(i)].m_Value;
        if (IsUsableTempo(bpm)) return bpm;
    }
    float fallback = source.m_DefaultNode.m_Value;
    return IsUsableTempo(fallback) ? fallback : kFallbackBPM;
}

float Song::GetBPMAt(float beats, int* index) const {
    const SongTimeMaps& maps = Maps();
    if (maps.m_TempoMap.m_Nodes.empty()) return kFallbackBPM;
    // Beats below 0 count as 0, and the snap lets a beat a hair early, such as 7.9999, find the
    // change at 8.
    int i = maps.m_TempoMap.IndexAtOrBefore(Position(std::max(0.0f, beats)).value);
    if (i < 0) {
        // Before the first change the index is 0, although the tempo returned is the start tempo
        // and not that node's.
        if (index) *index = 0;
        return maps.m_StartBPM;
    }
    if (index) *index = i;
    return maps.m_TempoMap.m_Nodes[static_cast<size_t>(i)].m_Value.bpm;
}

double Song::PositionToSeconds(double beats) const {
    return PositionToSeconds(beats, Position(static_cast<float>(beats)));
}

double Song::PositionToSeconds(double beats, const Position& snapped) const {
    const SongTimeMaps& maps = Maps();
    // The snap picks the tempo change, but the sum uses the beats as given. With 120 from beat 0
    // and 60 from beat 8, beat 10 is 4 + 60 / 60 * 2 = 6 seconds.
    int i = maps.m_TempoMap.IndexAtOrBefore(snapped.value);
    if (i < 0) return 60.0 / maps.m_StartBPM * beats;
    const auto& change = maps.m_TempoMap.m_Nodes[static_cast<size_t>(i)];
    return change.m_Value.seconds + 60.0 / change.m_Value.bpm * (beats - change.m_Position.value);
}

int64_t Song::PositionToSamples(double beats) const {
    return static_cast<int64_t>(PositionToSeconds(beats) * kSampleRate);
}

double Song::SecondsToPosition(double seconds) const {
    const SongTimeMaps& maps = Maps();
    const auto& changes = maps.m_TempoMap.m_Nodes;
    if (changes.empty() || seconds <= changes.front().m_Value.seconds) return maps.m_StartBPM / 60.0 * seconds;
    // Searches from the last change back. With 120 from beat 0 and 60 from beat 8, 6 seconds lie 2
    // past the change at 4, giving beat 8 + 2 * 1 = 10.
    for (size_t i = changes.size(); i-- > 0;) {
        const auto& change = changes[i];
        if (seconds >= change.m_Value.seconds)
            return change.m_Position.value + (seconds - change.m_Value.seconds) * (change.m_Value.bpm / 60.0);
    }
    // Not a number fails the comparisons above and comes through here.
    return maps.m_StartBPM / 60.0 * seconds;
}

double Song::SamplesToPosition(int64_t samples) const {
    return SecondsToPosition(static_cast<double>(samples) / kSampleRate);
}

double Song::SpeedIntegral(double a, float* rate) const {
    const SongTimeMaps& maps = Maps();
    const auto& nodes = maps.m_SpeedMap.m_Nodes;
    if (nodes.empty()) {
        if (rate) *rate = 1.0f;
        return 0.0;
    }
    int k = maps.m_SpeedMap.IndexAtOrBefore(a);
    if (k < 0) k = 0;  // the first rate extends backwards
    // The part since the last speed change; the loop adds the full stretches before it. Rate 1
    // from 0 and rate 2 from 4 give 2 + 4 = 6 at audio second 5.
    double integral = (a - nodes[static_cast<size_t>(k)].m_Position) * nodes[static_cast<size_t>(k)].m_Value;
    for (int j = 0; j < k; ++j)
        integral += (nodes[static_cast<size_t>(j) + 1].m_Position - nodes[static_cast<size_t>(j)].m_Position) *
                    nodes[static_cast<size_t>(j)].m_Value;
    if (rate) *rate = nodes[static_cast<size_t>(k)].m_Value;
    return integral;
}

double Song::AudioToTrackSeconds(double audioSeconds) const {
    double t = SpeedIntegral(audioSeconds, nullptr);
    for (const auto& pause : Maps().m_PauseMap.m_Nodes) {
        double start = pause.m_Position;
        // The first pause not yet reached ends the loop. A finished one is taken off t, as it is
        // from later keys. With speed 1 and a 1 second pause at 4, audio second 4.5 gives 4 and 6
        // gives 5.
        if (start > t - 0.0001) break;
        if (start < t && t < start + pause.m_Value) return start;  // the rig stands still
        t -= pause.m_Value;
    }
    return t;
}

int64_t Song::AudioToTrackSamples(int64_t audioSamples) const {
    return static_cast<int64_t>(AudioToTrackSeconds(static_cast<double>(audioSamples) / kSampleRate) * kSampleRate);
}

double Song::TrackToAudioSeconds(double trackSeconds) const {
    const SongTimeMaps& maps = Maps();
    double x = trackSeconds;
    for (const auto& pause : maps.m_PauseMap.m_Nodes) {
        // Keys and the given track time both leave pauses out, so they compare directly, while x
        // grows into the speed integral. A time equal to a pause's key gives the audio time where
        // that pause begins.
        if (!(pause.m_Position <= trackSeconds - 0.0001)) break;
        x += pause.m_Value;
    }
    const auto& nodes = maps.m_InverseSpeedMap.m_Nodes;
    if (nodes.empty()) return x;
    int k = maps.m_InverseSpeedMap.IndexAtOrBefore(x);
    if (k < 0) k = 0;
    const auto& node = nodes[static_cast<size_t>(k)];
    double result = node.m_Position + (x - node.m_Position) * node.m_Value;
    // Corrects x for the stretches before node k. With inverse rate 0.5 from 0 and 1 from 8, x =
    // 10 gives 10 + 8 * (0.5 - 1) = 6.
    for (int j = 0; j < k; ++j)
        result += (nodes[static_cast<size_t>(j) + 1].m_Position - nodes[static_cast<size_t>(j)].m_Position) *
                  (nodes[static_cast<size_t>(j)].m_Value - 1.0);
    return result;
}

double Song::TrackSpeedAt(double audioSeconds) const {
    float rate = 1.0f;
    double t = SpeedIntegral(audioSeconds, &rate);
    for (const auto& pause : Maps().m_PauseMap.m_Nodes) {
        double start = pause.m_Position;
        // These tests must stay the same as in AudioToTrackSeconds, so that the speed is 0 exactly
        // where the track time stands still.
        if (start > t - 0.0001) break;
        if (start < t && t < start + pause.m_Value) return 0.0;
        t -= pause.m_Value;
    }
    return rate;
}

double Song::GetScrollRate(double beats, const Car& car) const {
    const Game* game = Game::Get();
    int sectionBeats = 4;
    if (t_CurrentMission && t_CurrentMission->m_ButtonTutorial != 0) {
        sectionBeats = 4;
    } else if (game) {
        switch (game->m_CnrSectionSize) {
            case 1: sectionBeats = 2; break;
            case 2: sectionBeats = 8; break;
            default: sectionBeats = 4; break;
        }
    }
    double m = ScrollMultiplier(GetBPMAt(static_cast<float>(beats)), RelaxedLoad(car.m_RigLevel));
    // At 60 BPM and rig level 1 the multiplier is 0.5, so a section of 4 becomes 2 beats.
    return std::floor(sectionBeats * m);
}

std::vector<Position> Song::GetBeatPositions(float step) const {
    std::vector<Position> lines;
    if (!(step > 0.0f)) {
        Logger::Get() << "GetBeatPositions ignored: step " << step << " is not above 0\n";
        return lines;
    }
    const Game* game = Game::Get();
    const int64_t songEnd = game ? game->m_SongEndSample.Load() : 0;
    const auto& changes = Maps().m_TempoMap.m_Nodes;
    for (size_t i = 0; i < changes.size(); ++i) {
        float c = 1.0f;
        float bpm = changes[i].m_Value.bpm;
        // Without this test a tempo of 0 would be doubled, and an infinite one halved, without
        // end.
        if (IsUsableTempo(bpm)) {
            while (bpm < 75.0f) {
                bpm *= 2.0f;
                c *= 2.0f;
            }
            while (bpm > 157.5f) {
                bpm /= 2.0f;
                c /= 2.0f;
            }
        }
        double end = i + 1 < changes.size() ? changes[i + 1].m_Position.value
                                             : SecondsToPosition(static_cast<double>(songEnd) / kSampleRate);
        // A tempo of 60 folds to 120 with c = 2, so step 1 puts the lines half a beat apart; 200
        // folds to 100 and puts them 2 beats apart.
        float advance = (1.0f / c) * step;
        float a = changes[i].m_Position.value;
        while (a < end) {
            lines.emplace_back(a);
            float next = a + advance;
            // At large beats a float swallows a small advance: 16777216 + 0.5 is still 16777216,
            // and the loop would not end.
            if (!(next > a)) {
                Logger::Get() << "GetBeatPositions stopped: step " << step << " does not advance at " << a << "\n";
                break;
            }
            a = next;
        }
    }
    return lines;
}

int64_t ScaleSamplesByPlaybackSpeed(int64_t samples) {
    const Game* game = Game::Get();
    float speed = game ? game->m_PlaybackRateScale : 1.0f;
    // An unusable speed leaves the samples unscaled. At speed 2, 44100 samples become 22050.
    if (!(speed > 0.0f) || !std::isfinite(speed)) return samples;
    return static_cast<int64_t>(static_cast<float>(samples) * (1.0f / speed));
}

double ScrollMultiplier(double bpm, int difficulty) {
    if (!IsUsableTempo(bpm)) return 1.0;
    double base;
    switch (difficulty) {
        case 1: base = 80.0; break;
        case 2: base = 95.0; break;
        case 3: base = 150.1; break;
        case 4: base = 170.1; break;
        default: base = 75.0; break;
    }
    double f = 1.0;
    while (bpm < base) {
        bpm = 2.0 * bpm;
        f = 2.0 * f;
    }
    // A limit above 2 * base means a halved tempo still lies above base. For difficulty 2 the
    // limit is 199.5, so 200 becomes 100, f is 0.5 and the result is 2.
    while (bpm > 2.1 * base) {
        bpm = bpm / 2.0;
        f = f / 2.0;
    }
    return 1.0 / f;
}

int GameVersionOf(const Song* song) { return song && song->m_SongData ? song->m_SongData->m_GameVersion : 1; }
