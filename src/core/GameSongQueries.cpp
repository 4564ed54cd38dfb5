// The Game's conversions and queries that need the calling thread's current song.
#include <nlohmann/json.hpp>

#include <cfloat>

#include "core/Game.h"
#include "library/SongData.h"
#include "song/Position.h"
#include "song/Song.h"
#include "song/SteeringLaneTimeline.h"

// Converts between beats, seconds and samples through the calling thread's current song, and
// answers questions about that song. Conversions work in seconds at 44100 samples each. Without a
// song, the Game conversions and the two free helpers treat one beat as one second, so 2 beats
// become 88200 samples. The queries return null or false instead, and editing state also depends
// on the open screen, the editor and the pause flag.
int64_t Game::BeatsToSamples(float beats) const {
    float b = Position(beats).value;
    if (!t_CurrentSong) return static_cast<int64_t>(b * 44100.0f);
    float seconds = static_cast<float>(t_CurrentSong->PositionToSeconds(b));
    return static_cast<int64_t>(seconds * 44100.0f);
}

float Game::SamplesToBeats(int64_t samples) const {
    float s = static_cast<float>(static_cast<double>(samples) / 44100.0);
    if (!t_CurrentSong) return s;
    return static_cast<float>(t_CurrentSong->SecondsToPosition(s));
}

float SecondsToBeats(float seconds) {
    if (!t_CurrentSong) return seconds;
    return static_cast<float>(t_CurrentSong->SecondsToPosition(seconds));
}

float Position::ToSongSeconds() const {
    if (!t_CurrentSong) return value;
    return static_cast<float>(t_CurrentSong->PositionToSeconds(value));
}

// Sets the cursor to the number of first-player commands at or before the stored position, which
// is also the index of the next one. The early break relies on commands being in time order;
// without a song the cursor is 0.
void Game::ResyncCommandCursor() {
    int32_t count = 0;
    if (t_CurrentSong) {
        for (const auto& command : t_CurrentSong->m_PlayerCommands[0]) {
            if (command->GetTime() > m_StoredSongPosition) break;
            ++count;
        }
    }
    m_CommandCursor = count;
}

SongData* Game::CurrentSongData() const { return t_CurrentSong ? t_CurrentSong->m_SongData : nullptr; }

bool Game::IsCurrentSongEditable() const {
    const SongData* data = CurrentSongData();
    return data && data->IsUserTrack();
}

// An open screen rules out both cases. A user track without an editor counts only while paused.
bool Game::IsEditingOrCustomTrack() const {
    if (m_CurrentScreen) return false;
    if (m_CurrentEditor) return true;
    return IsCurrentSongEditable() && m_Paused;
}

// Works out when an entry fires, in seconds. A string under "onEvent" wins over any time and
// returns FLT_MAX with isTimed false.
float ReadOnEventTrigger(const nlohmann::json& entry, const Song* song, bool& isTimed) {
    const bool isObject = entry.is_object();
    auto find = [&](const char* key) -> const nlohmann::json* {
        if (!isObject) return nullptr;
        auto it = entry.find(key);
        return it == entry.end() ? nullptr : &*it;
    };
    if (const auto* onEvent = find("onEvent"); onEvent && onEvent->is_string()) {
        isTimed = false;
        return FLT_MAX;
    }
    isTimed = true;
    float seconds;
    const auto* time = find("time");
    // FLT_MAX in "time" counts as not given, so "beat" is used, or beat 0 if that is missing too.
    if (time && time->is_number() && time->get<float>() != FLT_MAX) {
        seconds = time->get<float>();
    } else {
        const auto* beat = find("beat");
        double b = beat && beat->is_number() ? beat->get<double>() : 0.0;
        // A song always answers; without one the default tempo does.
        seconds = song ? static_cast<float>(song->PositionToSeconds(b)) : static_cast<float>(60.0 / 128.0 * b);
    }
    if (const auto* afterSong = find("aftersong"); afterSong && afterSong->is_boolean() && afterSong->get<bool>()) {
        const Game* game = Game::Get();
        int64_t songEnd = game ? game->m_SongEndSample.Load() : 0;
        // The time then counts from one second after the song's end: a time of 2 with an end at
        // 4410000 samples gives 2 + 100 + 1 = 103 seconds.
        seconds += static_cast<float>(songEnd) / 44100.0f + 1.0f;
    }
    return seconds;
}

// True when the lane value at t is nonzero, or when the next node has a nonzero value and starts
// less than 22050 samples, half a second, after t.
bool Game::RowFlagActiveNear(int player, int64_t t) const {
    const Song* song = t_CurrentSong;
    if (!song || player < 0 || player > 1) return false;
    const auto& lanes = song->m_SteeringLanes[player];
    const Position beats(static_cast<float>(song->SamplesToPosition(t)));
    int index;
    const Song::SteeringLanes* value = &SteeringLaneTimeline::ValueAt(lanes, beats, index);
    if (value->m_LaneValue != 0) return true;
    size_t next = static_cast<size_t>(index + 1);
    if (next >= lanes.m_Nodes.size() || lanes.m_Nodes[next].m_Value.m_LaneValue == 0) return false;
    return song->PositionToSamples(lanes.m_Nodes[next].m_Position.value) - t < 22050;
}
