// Note command generation: the per-player command lists that the mixer plays,
// the race judges and the renderer draws, built from the song's instruments,
// instrument notes and note patterns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "audio/Instrument.h"
#include "campaign/MissionNode.h"
#include "core/CommandSnapshot.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "render/RenderEvent.h"
#include "core/RelaxedAccess.h"
#include "song/PlayableEnd.h"
#include "song/Song.h"
#include "song/LaneGeometry.h"

namespace {

// A gap between line notes longer than this (3 s) starts a new chain when the
// song limits connector length.
constexpr int64_t kLongestConnector = 132300;
// A hold ends this much (25 ms) before the next note of its column.
constexpr int64_t kHoldGap = 1102;
// Holds are at least this long when they are only heard.
constexpr int64_t kShortestHeardHold = 6000;
// Beat distance within which a note lands on a slice.
constexpr double kOnSlice = 0.001;

using ButtonList = Song::ButtonList;
using CommandList = Song::CommandList;

// 0 for the orange pair (5, 6), 1 for the blue pair (7, 8).
int LineSide(int type) { return type <= 6 ? 0 : 1; }
int OtherLineOfColour(int type) {
    switch (type) {
        case 5: return 6;
        case 6: return 5;
        case 7: return 8;
        case 8: return 7;
        default: return -100;
    }
}

bool ValidPlayer(int player) { return player >= 0 && player <= 1; }

bool ValidDifficulty(int difficulty) { return difficulty >= 0 && difficulty < SongData::kDifficultyCount; }

// A player without a list of their own plays the standard one, and a
// visible-cue player without one the audible-cue list.
void ApplyPatternFallback(Song& song, int difficulty, int mode, int player) {
    auto& slot = song.GetPattern(difficulty, mode, player);
    if (slot && !slot->empty()) return;
    ButtonList* source = nullptr;
    auto& standard = song.GetPattern(difficulty, 0, player);
    if (standard && !standard->empty()) {
        source = standard.get();
    } else if (auto& cues = song.GetPattern(difficulty, 2, player); cues) {
        source = cues.get();
    }
    if (!source || source == slot.get()) return;
    if (!slot) slot = std::make_unique<ButtonList>();
    for (const Button& b : *source) slot->push_back(b);
}

// Cuts every instrument that is not a keysound instrument at the pattern notes
// that fall inside its instrument notes, so each playable note starts a slice.
void SliceInstruments(Song& song, const ButtonList& pattern) {
    for (Instrument* instrument : song.m_InstrumentList)
        if (instrument && !instrument->m_KeySound) instrument->m_Slices.assign(1, Position(0.0f));

    // Note times in seconds, ascending, with their beats.
    std::vector<std::pair<float, float>> times;
    times.reserve(pattern.size());
    for (const Button& b : pattern)
        times.emplace_back(static_cast<float>(song.PositionToSeconds(b.m_Position.value)), b.m_Position.value);
    std::sort(times.begin(), times.end());

    std::set<Instrument*> touched;
    for (const auto& notePtr : song.m_InstrumentNotes) {
        const InstrumentNote& note = *notePtr;
        Instrument* instrument = note.m_Instrument;
        if (!instrument || instrument->m_KeySound) continue;
        // Without a sample there is nothing to cut (the silent "stop" instrument
        // is shared by every song and must not collect slices).
        const float length = instrument->LengthSeconds();
        if (!(length > 0.0f)) continue;
        const float start = static_cast<float>(song.PositionToSeconds(note.m_Position.value));
        const float end = start + length;
        auto it = std::lower_bound(times.begin(), times.end(), std::make_pair(start, -INFINITY));
        for (; it != times.end() && it->first <= end; ++it)
            instrument->m_Slices.emplace_back(it->second - note.m_Position.value);
        touched.insert(instrument);
    }
    for (Instrument* instrument : touched)
        std::stable_sort(instrument->m_Slices.begin(), instrument->m_Slices.end(),
                         [](const Position& a, const Position& b) { return a.value < b.value; });
    for (Instrument* instrument : song.m_InstrumentList) {
        if (!instrument) continue;
        auto& slices = instrument->m_Slices;
        slices.erase(std::unique(slices.begin(), slices.end(),
                                 [](const Position& a, const Position& b) { return a.value == b.value; }),
                     slices.end());
    }
}

// Sorts the pattern by beat and drops notes repeating the one before them.
void TidyPattern(ButtonList& pattern) {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    std::stable_sort(pattern.begin(), pattern.end(),
                     [](const Button& a, const Button& b) { return a.m_Position.value < b.m_Position.value; });
    pattern.erase(std::unique(pattern.begin(), pattern.end(),
                              [](const Button& a, const Button& b) {
                                  return a.m_Position.value == b.m_Position.value && a.m_ButtonType == b.m_ButtonType;
                              }),
                  pattern.end());
}

// The player's list while it is built: commands in order of creation, found by
// time within 10 samples, and for each voice the commands that hold its notes.
class CommandBuilder {
public:
    explicit CommandBuilder(CommandList& commands) : m_Commands(commands) {}

    // The first command made within 10 samples of t, or a new one.
    SongCommand& At(int64_t t, const Position& position) {
        size_t best = SIZE_MAX;
        for (auto it = m_ByTime.lower_bound(t - 9); it != m_ByTime.end() && it->first <= t + 9; ++it)
            best = std::min(best, it->second);
        if (best != SIZE_MAX) return *m_Commands[best];
        m_Commands.push_back(std::make_unique<SongCommand>(t, position));
        m_ByTime.emplace(t, m_Commands.size() - 1);
        return *m_Commands.back();
    }

    // Removes the voice's notes from every command at or after `from`.
    void CutVoice(int32_t voice, int64_t from) {
        auto found = m_ByVoice.find(voice);
        if (found == m_ByVoice.end()) return;
        auto& times = found->second;
        const auto first = std::lower_bound(times.begin(), times.end(), from);
        for (auto it = first; it != times.end(); ++it) {
            auto& notes = m_Commands[m_ByTime.at(*it)]->m_Notes;
            notes.erase(std::remove_if(notes.begin(), notes.end(),
                                       [voice](const SongNote& n) { return n.m_Voice == voice; }),
                        notes.end());
        }
        times.erase(first, times.end());
    }

    void Append(SongCommand& command, SongNote note) {
        note.m_NoteTime = command.m_Time;
        note.m_Command = &command;
        auto& times = m_ByVoice[note.m_Voice];
        const auto at = std::lower_bound(times.begin(), times.end(), command.m_Time);
        if (at == times.end() || *at != command.m_Time) times.insert(at, command.m_Time);
        command.m_Notes.push_back(std::move(note));
    }

private:
    CommandList& m_Commands;
    std::map<int64_t, size_t> m_ByTime;
    // Ascending, each time once: a voice's notes mostly arrive in time order,
    // so a sorted list grows at its end without a node per note.
    std::unordered_map<int32_t, std::vector<int64_t>> m_ByVoice;
};

}  // namespace

void Song::GenerateCommands(bool editing, bool force) {
    if (force) m_CommandsDirty = true;
    if (editing && m_CommandsForEditing && !m_CommandsDirty) return;
    Game* game = Game::Get();
    if (!game) {
        Logger::Get() << "GenerateCommands: no game, no commands\n";
        return;
    }
    m_CommandsForEditing = editing;
    m_CommandsDirty = false;
    GetDebugChannel() << "NOTES DISAPPEARING: GenerateCommands()\n";

    // Before the lock: the render thread takes it to draw, and is never waited for.
    if (game->m_RendererRunning.load(std::memory_order_acquire))
        game->DoRendererEvent(RenderEvent_ClearHoldParticles, nullptr, false);

    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const int players = std::clamp(game->m_NumPlayers, 1, 2);
    for (int i = 0; i < players; ++i) {
        const int mode = game->GameModeForPlayer(i);
        const int difficulty = game->m_PlayerCars[i].m_RigLevel;
        if (!editing) ApplyPatternFallback(*this, difficulty, mode, i);
        switch (mode) {
            case 0: GenerateStandardCommands(i); break;
            case 1:
                if (m_CommandsForEditing) GenerateAudibleCueCommands(i);
                else GenerateCallAndResponseCommands(i);
                break;
            case 2: GenerateAudibleCueCommands(i); break;
            default: {
                // No game mode of that number: the player gets no notes, not stale ones.
                Logger::Get() << "GenerateCommands: game mode " << mode << " of player " << i
                              << " has no generator; no commands\n";
                m_PlayerCommands[i].clear();
                Car& car = game->m_PlayerCars[i];
                car.m_Judgements.m_Notes = car.m_Judgements.m_Holds = car.m_Judgements.m_ResponseNotes = car.m_Judgements.m_ResponseHolds = 0;
                break;
            }
        }
        for (int j = 0; j < players; ++j) LayOutLineNotes(j);
        PostProcessCommands(i);
    }
    if (players == 2) AlignPlayerCommands();

    int64_t firstNote = 0;
    for (int i = 0; i < players; ++i)
        for (const auto& command : m_PlayerCommands[i])
            if (command->m_NoteCount != 0) {
                firstNote = std::max(firstNote, command->m_Time);
                break;
            }
    game->m_FirstNoteSample = firstNote;

    SnapshotCommandLists(m_PlayerCommands[0], m_PlayerCommands[1]);
}

void Song::GenerateStandardCommands(int p) {
    Game* game = Game::Get();
    if (!game || !ValidPlayer(p)) return;
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);

    // 1. Reset.
    Car& car = game->m_PlayerCars[p];
    const int difficulty = car.m_RigLevel;
    const bool heard = game->UsesAudibleCues(p);
    car.m_Judgements.m_Notes = car.m_Judgements.m_Holds = car.m_Judgements.m_ResponseNotes = car.m_Judgements.m_ResponseHolds = 0;
    game->m_MusicEndSample = 0;
    ButtonList* pattern = GetPattern(difficulty, 3, p).get();
    CommandList& commands = m_PlayerCommands[p];
    commands.clear();

    // 2.-4. Slices, the tidy pattern and its zig-zag lanes.
    if (pattern) {
        SliceInstruments(*this, *pattern);
        TidyPattern(*pattern);
    }
    LayOutZigZagLanes(p);

    // 5. Notes and commands.
    std::vector<char> used(pattern ? pattern->size() : 0, 0);
    CommandBuilder builder(commands);
    std::vector<int64_t> starts;
    std::vector<Position> positions;
    int64_t beyond = 0;
    for (const auto& notePtr : m_InstrumentNotes) {
        const InstrumentNote& note = *notePtr;
        Instrument* instrument = note.m_Instrument;
        if (!instrument) continue;
        const int64_t noteStart = PositionToSamples(note.m_Position.value);
        // Never reached by a race (a beat clamped from out of range lies there):
        // left unplayed, and kept in the song. Played, it would end the song
        // there, and the lane guides are built out to the end.
        if (noteStart > kLongestSongSamples) {
            ++beyond;
            continue;
        }
        game->m_MusicEndSample = std::max(game->m_MusicEndSample.Load(), noteStart + instrument->FrameCount());

        const auto& slices = instrument->m_Slices;
        starts.clear();
        positions.clear();
        for (const Position& slice : slices) {
            positions.emplace_back(note.m_Position.value + slice.value);
            starts.push_back(PositionToSamples(positions.back().value));
        }
        for (size_t k = 0; k < slices.size(); ++k) {
            SongNote music;
            music.m_Instrument = instrument;
            music.m_Rate = instrument->m_Pitch;
            music.m_Volume = note.m_Volume;
            music.m_PlayPosition = music.m_SliceStart = starts[k] - noteStart;
            music.m_End = k + 1 < slices.size() ? starts[k + 1] - noteStart : kSongNoteEndOfSample;
            music.m_Voice = note.m_Channel;
            music.m_ButtonType = -1;

            // A channel sounds one instrument note at a time.
            if (k == 0) builder.CutVoice(note.m_Channel, starts[0] - 5);
            SongCommand& command = builder.At(starts[k], positions[k]);

            bool played = false;
            if (pattern) {
                const float v = positions[k].value;
                auto it = std::lower_bound(pattern->begin(), pattern->end(), v - 0.0011f,
                                           [](const Button& b, float x) { return b.m_Position.value < x; });
                for (; it != pattern->end() && it->m_Position.value <= v + 0.0011f; ++it) {
                    const Button& b = *it;
                    if (std::fabs(static_cast<double>(v) - b.m_Position.value) > kOnSlice) continue;
                    if (b.m_Channel != note.m_Channel || b.m_Position.value < 0.0f) continue;
                    if (!IsValidButton(b.m_ButtonType)) continue;
                    if (b.m_ButtonType == 9 && b.m_HoldDuration.value == 0.0f) continue;
                    used[static_cast<size_t>(it - pattern->begin())] = 1;
                    int64_t hold =
                        PositionToSamples(static_cast<double>(v) + b.m_HoldDuration.value) - starts[k];
                    hold = std::max<int64_t>(hold, 0);
                    if (heard && hold != 0 && b.m_ButtonType != 9) hold = std::max(hold, kShortestHeardHold);
                    SongNote playable = music;
                    playable.m_HoldLength = hold;
                    playable.m_ButtonType = b.m_ButtonType;
                    playable.m_Height = game->m_FlatTrackEnabled ? 0.0f : b.m_Height;
                    playable.m_StartOfZigZag = b.m_StartOfZigZag;
                    std::copy(std::begin(b.m_ZigZagLanes[p]), std::end(b.m_ZigZagLanes[p]), playable.m_PlayerBlock);
                    builder.Append(command, std::move(playable));
                    played = true;
                }
            }
            if (!played) builder.Append(command, std::move(music));
        }
    }
    if (beyond > 0)
        Logger::Get() << "Note generation: " << beyond << " placed sample(s) start beyond the longest song the game plays ("
                      << kLongestSongSamples << " samples) and are left unplayed\n";
    if (const auto unplayable = std::count(used.begin(), used.end(), 0); unplayable > 0)
        Logger::Get() << "Note generation: " << static_cast<int64_t>(unplayable) << " note(s) of player " << p
                      << "'s list give no playable note (negative position, no instrument note of their channel"
                         " sounding there, a steering note without a hold, or an unknown type)\n";

    // 6. One note per type in a command; of both lines of a colour, only the inner one.
    for (auto& command : commands) {
        bool seen[10] = {};
        uint32_t bits = 0;
        for (SongNote& n : command->m_Notes) {
            const int t = n.m_ButtonType;
            if (t == -1) continue;
            bits |= 1u << t;
            if (seen[t]) {
                n.m_ButtonType = -1;
                continue;
            }
            seen[t] = true;
            ++command->m_NoteCount;
            ++car.m_Judgements.m_Notes;
            if (n.m_HoldLength > 0) ++car.m_Judgements.m_Holds;
        }
        const bool bothOrange = (bits & (1u << 5)) && (bits & (1u << 6));
        const bool bothBlue = (bits & (1u << 7)) && (bits & (1u << 8));
        for (SongNote& n : command->m_Notes)
            if ((bothOrange && n.m_ButtonType == 5) || (bothBlue && n.m_ButtonType == 8)) n.m_ButtonType = -1;
    }

    // 7.-8. Time order and the song end.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const auto& a, const auto& b) { return a->m_Time < b->m_Time; });
    game->m_SongEndSample = 0;
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        if (!(*it)->m_Notes.empty()) {
            game->m_SongEndSample = (*it)->m_Time;
            break;
        }

    const size_t count = commands.size();
    std::vector<int64_t> scaled(count);
    for (size_t k = 0; k < count; ++k) scaled[k] = ScaleSamplesByPlaybackSpeed(commands[k]->m_Time);

    // 9. A note that starts while a hold of its own type is held is dropped.
    for (size_t k = 0; k < count; ++k) {
        if (commands[k]->m_NoteCount <= 0) continue;
        for (const SongNote& n : commands[k]->m_Notes) {
            if (n.m_HoldLength <= 0 || n.m_ButtonType == -1) continue;
            const int64_t holdEnd = scaled[k] + n.m_HoldLength;
            for (size_t j = k + 1; j < count && scaled[j] < holdEnd; ++j)
                for (SongNote& m : commands[j]->m_Notes)
                    if (m.m_ButtonType == n.m_ButtonType) {
                        m.m_ButtonType = -1;
                        --commands[j]->m_NoteCount;
                    }
        }
    }

    // 10. Notes of the response halves in call and response.
    if (game->m_GameMode == 1) {
        for (const auto& command : commands) {
            const float x = command->m_Position.value;
            const CallAndResponseSection section = GetCallAndResponseSection(x, car);
            const double length = section.m_Beats * ScrollMultiplier(GetBPMAt(x), difficulty);
            const double phase = std::fmod(std::fmod(x - section.m_Start, 2.0 * length) + 2.0 * length, 2.0 * length);
            if (!(phase >= length)) continue;
            for (const SongNote& n : command->m_Notes) {
                if (n.m_ButtonType == -1) continue;
                ++car.m_Judgements.m_ResponseNotes;
                if (n.m_HoldLength > 0) ++car.m_Judgements.m_ResponseHolds;
            }
        }
    }

    // 11.
    RunAccessibilityPasses(p);

    auto heardHold = [heard](int64_t hold) { return heard && hold != 0 ? std::max(hold, kShortestHeardHold) : hold; };

    // 12. A line hold ends where the other line of its colour begins. Times only
    // grow, so once a command lies past the hold no later one can shorten it.
    for (size_t k = 0; k < count; ++k) {
        for (SongNote& n : commands[k]->m_Notes) {
            if (n.m_HoldLength <= 0 || !IsLineType(n.m_ButtonType)) continue;
            const int other = OtherLineOfColour(n.m_ButtonType);
            const int64_t holdEnd = scaled[k] + n.m_HoldLength;
            for (size_t j = k; j < count && scaled[j] < holdEnd; ++j) {
                const auto& notes = commands[j]->m_Notes;
                const bool found = std::any_of(notes.begin(), notes.end(), [&](const SongNote& m) {
                    return &m != &n && m.m_ButtonType == other;
                });
                if (!found || commands[j]->m_NoteCount == 0) continue;
                n.m_HoldLength = heardHold(std::max<int64_t>(scaled[j] - scaled[k], 0));
                break;
            }
        }
    }

    // 13. A hold ends 25 ms before the next note of its type, a line hold where
    // the other line of its colour begins.
    const bool noSimultaneous = game->m_DisableSimultaneousNotes;
    for (size_t k = 0; k < count; ++k) {
        if (commands[k]->m_NoteCount <= 0) continue;
        for (SongNote& n : commands[k]->m_Notes) {
            const int type = n.m_ButtonType;
            if (n.m_HoldLength <= 0 || type == -1 || type == 9) continue;
            const int other = IsLineType(type) ? OtherLineOfColour(type) : -100;
            const int64_t holdEnd = scaled[k] + n.m_HoldLength;
            for (size_t j = k; j < count && scaled[j] - kHoldGap < holdEnd; ++j) {
                bool found = false;
                int64_t gap = 0;
                if (noSimultaneous && j == k) {
                    found = true;
                    gap = kHoldGap;
                } else {
                    const auto& notes = commands[j]->m_Notes;
                    if (std::any_of(notes.begin(), notes.end(),
                                    [&](const SongNote& m) { return &m != &n && m.m_ButtonType == type; })) {
                        found = true;
                        gap = kHoldGap;
                    } else if (std::any_of(notes.begin(), notes.end(),
                                           [&](const SongNote& m) { return &m != &n && m.m_ButtonType == other; })) {
                        found = true;
                    }
                }
                if (!found) continue;
                if (scaled[j] - gap >= holdEnd) break;
                if (commands[j]->m_NoteCount == 0) continue;
                n.m_HoldLength = heardHold(std::max<int64_t>(scaled[j] - scaled[k] - gap, 0));
                break;
            }
        }
    }

    // 14. Recount.
    car.m_Judgements.m_Notes = car.m_Judgements.m_Holds = 0;
    for (auto& command : commands) {
        command->m_NoteCount = 0;
        for (const SongNote& n : command->m_Notes) {
            if (n.m_ButtonType == -1) continue;
            ++command->m_NoteCount;
            if (n.m_HoldLength > 0) ++car.m_Judgements.m_Holds;
        }
        car.m_Judgements.m_Notes += command->m_NoteCount;
    }

    // 15. Wide notes first.
    for (auto& command : commands) {
        if (command->m_NoteCount == 0) continue;
        auto& notes = command->m_Notes;
        auto wide = std::find_if(notes.begin(), notes.end(), [](const SongNote& n) { return n.m_ButtonType == 4; });
        if (wide != notes.end()) std::rotate(notes.begin(), wide, wide + 1);
    }

    // 16. A pattern hash, made once.
    const bool entryDifficulty = m_SongData && ValidDifficulty(difficulty);
    if (entryDifficulty && m_SongData->m_ButtonPatternHash[difficulty] == 0) {
        platform::Srand(static_cast<uint32_t>(game->GetClockMicroseconds()));
        uint64_t hash = 0;
        for (int i = 0; i < 4; ++i) hash |= static_cast<uint64_t>(platform::Rand() & 0xFFFF) << (16 * i);
        m_SongData->m_ButtonPatternHash[difficulty] = hash;
        GetDebugChannel() << "new hash: " << static_cast<unsigned long long>(hash);
    }

    // 17. Rating. Only player 0 speaks for the entry: player 1 may play another
    // difficulty or mode with other totals.
    const float rating = ComputeRating(p);
    if (p == 0 && entryDifficulty) {
        if (m_SongData->IsUserTrack()) {
            // The render thread draws the entry's card meanwhile (the loading screen).
            RelaxedStore(m_SongData->m_Rating[difficulty], rating);
            RelaxedStore(m_SongData->m_ButtonCount[difficulty], static_cast<int32_t>(car.m_Judgements.m_Notes));
        }
        m_SongData->m_HoldCount[difficulty] = car.m_Judgements.m_Holds;
    }

    // 18.
    RunSituationPasses(p);

    // 19. Line chains: where each chain of a colour starts and ends.
    const bool limitConnectors = m_SongData && m_SongData->m_LimitZigZagConnectorLength;
    bool firstOfSide[2] = {true, true};
    int64_t lastOfSide[2] = {0, 0};
    for (auto& command : commands)
        for (SongNote& n : command->m_Notes) {
            if (!IsLineType(n.m_ButtonType)) continue;
            const int side = LineSide(n.m_ButtonType);
            if (firstOfSide[side] || (limitConnectors && command->m_Time - lastOfSide[side] > kLongestConnector))
                n.m_StartOfZigZag = true;
            lastOfSide[side] = command->m_Time;
            firstOfSide[side] = false;
        }
    bool endPending[2] = {true, true};
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        for (SongNote& n : (*it)->m_Notes) {
            if (!IsLineType(n.m_ButtonType)) continue;
            const int side = LineSide(n.m_ButtonType);
            if (endPending[side]) {
                n.m_EndOfZigZag = true;
                endPending[side] = false;
            }
            if (n.m_StartOfZigZag) endPending[side] = true;
        }

    // 20. The mission's lane modifiers.
    if (t_CurrentMission) MissionNode::ShuffleLanes(t_CurrentMission, commands);

    // 21. A song end set by the entry.
    if (m_SongData && m_SongData->m_EndOfTrackPosition.value != 0.0f)
        game->m_SongEndSample = PositionToSamples(m_SongData->m_EndOfTrackPosition.value);

    // Nothing out past what a race can carry.
    game->m_MusicEndSample = PlayableEnd(game->m_MusicEndSample, "music end");
    game->m_SongEndSample = PlayableEnd(game->m_SongEndSample, "song end");

    // The catalogue entry learns its length (a mission's time limit needs it).
    if (m_SongData) RelaxedStore(m_SongData->m_LengthSamples, static_cast<int64_t>(game->m_SongEndSample));
}

void Song::LayOutZigZagLanes(int p) {
    const Game* game = Game::Get();
    if (!game || !ValidPlayer(p)) return;
    ButtonList* pattern = GetPattern(game->m_PlayerCars[p].m_RigLevel, 3, p).get();
    if (!pattern) return;
    if (std::none_of(pattern->begin(), pattern->end(), [](const Button& b) { return IsLineType(b.m_ButtonType); }))
        return;

    // Where each channel's slices start, for the test that a line note sounds.
    std::unordered_map<int32_t, std::vector<float>> sliceBeats;
    for (const auto& note : m_InstrumentNotes) {
        if (!note->m_Instrument) continue;
        auto& beats = sliceBeats[note->m_Channel];
        for (const Position& s : note->m_Instrument->m_Slices) beats.push_back(note->m_Position.value + s.value);
    }
    for (auto& [channel, beats] : sliceBeats) std::sort(beats.begin(), beats.end());
    auto sounds = [&sliceBeats](const Button& b) {
        auto found = sliceBeats.find(b.m_Channel);
        if (found == sliceBeats.end()) return false;
        const auto& beats = found->second;
        const float v = b.m_Position.value;
        for (auto it = std::lower_bound(beats.begin(), beats.end(), v - 0.0011f); it != beats.end() && *it <= v + 0.0011f;
             ++it)
            if (std::fabs(static_cast<double>(*it) - v) <= kOnSlice) return true;
        return false;
    };

    const bool limitConnectors = m_SongData && m_SongData->m_LimitZigZagConnectorLength;
    struct Pass {
        int left, right;
        float base;
    };
    for (const Pass pass : {Pass{5, 6, -kLineBase}, Pass{7, 8, kLineBase}}) {
        bool first = true;
        float c = pass.base;
        int64_t last = 0;
        for (Button& b : *pattern) {
            if (b.m_ButtonType != pass.left && b.m_ButtonType != pass.right) continue;
            if (!sounds(b)) continue;
            bool start = b.m_StartOfZigZag;
            if (limitConnectors) {
                const int64_t t = PositionToSamples(b.m_Position.value);
                if (t - last > kLongestConnector) start = true;
                last = t;
            }
            if (start || first) c = pass.base + b.m_ZigZagStartOffset * kLaneStep;
            const float sign = b.m_ButtonType == pass.left ? -1.0f : 1.0f;
            const float e = c + b.m_ZigZagMagnitude * kLaneStep * sign;
            float* lanes = b.m_ZigZagLanes[p];
            lanes[0] = c;
            lanes[1] = e;
            lanes[2] = std::min(c, e);
            lanes[3] = std::max(c, e);
            first = false;
            c = e;
        }
    }
}
