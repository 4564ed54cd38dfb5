// Passes around the note generators: the line-note layout, the post-pass, the
// two-player alignment, and the optional accessibility and situation passes of
// the standard generator. No pass deletes a note: a note taken out of play
// keeps sounding as music.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "audio/Instrument.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "platform/Random.h"
#include "song/LaneGeometry.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

using CommandList = Song::CommandList;

// Takes a note out of play.
void Demote(SongCommand& command, SongNote& note) {
    // Without this test a second call on the same note would lower the count twice. The player's
    // totals are not touched, unlike in ClearCommand.
    if (note.m_ButtonType == -1) return;
    note.m_ButtonType = -1;
    --command.m_NoteCount;
}

// Takes a whole command out of play, with the player's totals.
void ClearCommand(SongCommand& command, Car& car) {
    // The count is subtracted before it is zeroed, so clearing a command again changes nothing.
    car.m_Judgements.m_Notes -= command.m_NoteCount;
    command.m_NoteCount = 0;
    for (SongNote& n : command.m_Notes) {
        // The type has to be tested before it is overwritten, or holds already out of play would
        // be subtracted as well.
        if (n.m_ButtonType != -1 && n.m_HoldLength > 0) --car.m_Judgements.m_Holds;
        n.m_ButtonType = -1;
    }
}

}  // namespace

void MergeFreshCommands(CommandList& commands, CommandList& fresh) {
    if (fresh.empty()) return;
    // Moving the pointers leaves the commands at their addresses, so each note's m_Command stays
    // valid. Iterators and slots of the list do not, so callers merge after their loops.
    for (auto& command : fresh) commands.push_back(std::move(command));
    fresh.clear();
    // Restores the time order on which the bisecting lookups depend. Being stable, the sort puts
    // existing commands before new ones of the same time.
    std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a->m_Time < b->m_Time; });
}

double FoldTempoFactor(double bpm, double low, double high) {
    double e = 1.0;
    // An unusable tempo gets the neutral factor 1.
    if (!IsUsableTempo(bpm)) return e;
    // For 80 to 168, 60 BPM gives 2 and 200 BPM gives 0.5. Doubling ends below twice the low
    // bound, so as long as high is at least that, the second loop does not undo the first. The
    // step limit ends both loops for extreme input.
    for (int i = 0; i < 64 && bpm * e < low; ++i) e *= 2.0;
    for (int i = 0; i < 64 && bpm * e > high; ++i) e *= 0.5;
    return e;
}

double AudioCueGapBeats(int setting) {
    switch (setting) {
        case -3: return 0.0;
        case -2: return 0.5;
        case -1: return 0.75;
        case 1: return 1.5;
        case 2: return 2.0;
        // Covers setting 0 and any value outside -3 to 2.
        default: return 1.0;
    }
}

void Song::LayOutLineNotes(int p) {
    const Game* game = Game::Get();
    if (!game || p < 0 || p > 1) return;
    const bool run = (t_CurrentMission && t_CurrentMission->HasModifier14Or15()) ||
                     (m_SongData && m_SongData->m_ZigZagAutogen) || game->m_FlatTrackEnabled ||
                     game->m_ReducedNoteFrequency || game->m_DisableSimultaneousNotes;
    // Without one of these conditions the notes keep the layout they came with.
    if (!run) return;

    // Types 5 and 6 form one side, 7 and 8 the other, and each side chains its notes
    // independently.
    struct Side {
        int lastType = 0;
        // Far enough back that the first note of a side starts a new chain.
        float lastEnd = -100.0f;
        bool wide = false;
        // Points into a command's note vector, which holds because this pass adds no notes.
        SongNote* last = nullptr;
    } sides[2];
    for (auto& command : m_PlayerCommands[p]) {
        const float start = static_cast<float>(PositionToSeconds(command->m_Position.value));
        for (SongNote& n : command->m_Notes) {
            const int t = n.m_ButtonType;
            if (!IsLineType(t)) continue;
            Side& side = sides[t <= 6 ? 0 : 1];
            const float end = start + static_cast<float>(n.m_HoldLength) / 44100.0f;
            const float length = end - start;
            const bool inner = t == 6 || t == 7;
            // A note carries on the zigzag if it has the other type of its side and starts less
            // than a second after the previous one ended, or before that end.
            const bool continues = t != side.lastType && start - side.lastEnd < 1.0f;
            n.m_StartOfZigZag = !continues;
            n.m_EndOfZigZag = false;
            // That a chain has ended shows when the next note of the side fails to continue it, so
            // the mark is set afterwards on the remembered note.
            if (!continues && side.last) side.last->m_EndOfZigZag = true;
            // An inner note, type 6 or 7, held longer than 0.33 s spans four lane steps instead of
            // two, and so does the note that continues it.
            const bool wide = (length > 0.33f && inner) || (continues && side.wide);
            const float span = kLaneStep * (wide ? 4.0f : 2.0f);
            // Left-side and wide lines begin at the left base, narrow right-side ones at the
            // centre.
            const float base = (t <= 6 || wide) ? -kLineBase : 0.0f;
            const bool sweepsLeft = t == 5 || t == 7;
            // The first two entries are start and end in the direction of travel, the last two the
            // base and the base plus the span, whichever way the line sweeps.
            n.m_PlayerBlock[0] = sweepsLeft ? base + span : base;
            n.m_PlayerBlock[1] = sweepsLeft ? base : base + span;
            n.m_PlayerBlock[2] = base;
            n.m_PlayerBlock[3] = base + span;
            side.lastEnd = end;
            side.lastType = t;
            // Width is handed on by inner notes alone. After a long type 6 a following 5 is wide,
            // but a short 6 after that is narrow again.
            side.wide = wide && inner;
            side.last = &n;
        }
    }
}

void Song::PostProcessCommands(int p) {
    Game* game = Game::Get();
    if (!game || p < 0 || p > 1) return;
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    CommandList& commands = m_PlayerCommands[p];
    Car& car = game->m_PlayerCars[p];
    const int difficulty = RelaxedLoad(car.m_RigLevel);
    CommandList fresh;

    // 1.-2. Wide-note commands and indices.
    int32_t index = 0;
    // Numbers the commands as they stand now, before the later steps add more.
    for (auto& command : commands) {
        command->m_Index = index++;
        if (command->m_NoteCount == 0) continue;
        const auto& notes = command->m_Notes;
        // One wide note, type 4, marks all the notes of its command, including those out of play.
        if (std::any_of(notes.begin(), notes.end(), [](const SongNote& n) { return n.m_ButtonType == 4; }))
            for (SongNote& n : command->m_Notes) n.m_InWideNoteCommand = true;
    }

    // 3. Steering timeline: 1 while a steering hold lasts.
    auto& steering = m_SteeringLanes[p];
    steering.m_Nodes.clear();
    // A zero at the start gives positions before the first steering hold a defined value.
    steering.SetValue(Position(0.0f), SteeringLanes(0, SongNote()), 0);
    for (auto& command : commands)
        for (const SongNote& n : command->m_Notes) {
            if (n.m_ButtonType != 9 || n.m_HoldLength <= 0) continue;
            steering.SetValue(command->m_Position, SteeringLanes(1, n), 0);
            // The hold length is in samples, so the end is found in samples and turned back into a
            // position.
            const double end = SecondsToPosition(static_cast<double>(command->m_Time + n.m_HoldLength) / 44100.0);
            steering.SetValue(Position(static_cast<float>(end)), SteeringLanes(0, n), 0);
        }

    // 4. Steering cues: the pan follows how far the lane middle and the track bend disagree.
    if (game->UsesAudibleCues(p)) {
        const auto& middle = game->m_Track->m_TrackMiddle[std::clamp(difficulty, 0, Track::kDifficultyCount - 1)].m_Timeline;
        for (auto& command : commands) {
            for (const SongNote& n : command->m_Notes) {
                if (n.m_ButtonType != 9 || n.m_HoldLength <= 0) continue;
                const double bpm = GetBPMAt(command->m_Position.value);
                double lead = 0.0;
                if (game->m_GameMode == 2) {
                    const double gap = AudioCueGapBeats(m_CommandsForEditing ? -3 : game->m_AudioCuesGap);
                    // This lead is in beats, while GenerateAudibleCueCommands computes seconds;
                    // both come to the same gap. At 200 BPM a gap of 1 gives 1 / 0.5 = 2 beats, or
                    // 0.6 s.
                    lead = gap / FoldTempoFactor(bpm, 80.0, 168.0);
                } else {
                    lead = std::floor(CallAndResponseSectionBeats() * ScrollMultiplier(bpm, difficulty));
                }
                // Differs from any pan, so the first sample of the hold gets a cue.
                float last = FLT_MAX;
                // Steps of 4410 samples test the track ten times a second.
                for (int64_t o = 0; o < n.m_HoldLength; o += 4410) {
                    const double s = static_cast<double>(command->m_Time + o) / 44100.0;
                    const float x =
                        game->m_Track->SampleToParam(static_cast<int64_t>(AudioToTrackSeconds(s) * 44100.0));
                    const float beat = static_cast<float>(SecondsToPosition(s));
                    const float slope = std::tan(TimelineSlopeAt(*this, middle, beat)) * 5.0f / 3.0f;
                    const float bend = std::tan(game->m_Track->BendAngleAt(x)) * 5.0f / 3.0f;
                    // A difference of 0 gives a centred pan, and 0.01 either way already gives
                    // full left or right, so small disagreements are clearly audible.
                    const float v = std::clamp((slope - bend + 0.01f) / 0.02f, 0.0f, 1.0f) * 2.0f - 1.0f;
                    // Adds a cue when the pan has changed, not on each step. The negated form also
                    // skips a NaN.
                    if (!(std::fabs(v - last) > 0.01f)) continue;
                    auto& slot = FindOrCreateCommand(Position(static_cast<float>(beat - lead)), p, fresh);
                    SongNote cue;
                    // The voice AddCallCue gives to type 9, 18 + 9.
                    cue.m_Voice = 27;
                    cue.m_Pan = v;
                    // Marks the note as a steering cue: it gets a pan but no instrument here.
                    cue.m_SteeringCue = true;
                    cue.m_Command = slot.get();
                    cue.m_NoteTime = slot->m_Time;
                    slot->m_Notes.push_back(cue);
                    last = v;
                }
            }
        }
        MergeFreshCommands(commands, fresh);
    }

    // 5. Metronome: a command on every beat, to at least beat 50.
    if (game->m_MetronomeEnabled) {
        // The later of the song's end and beat 50, so a short or empty song still gets a
        // metronome.
        const float n = std::max(static_cast<float>(SecondsToPosition(static_cast<double>(game->m_MusicEndSample) / 44100.0)),
                                 50.0f);
        // The result is not used: it is enough that a command exists on the beat, and one already
        // there is kept.
        for (int k = 0; static_cast<float>(k) < n; ++k) FindOrCreateCommand(Position(static_cast<float>(k)), p, fresh);
        MergeFreshCommands(commands, fresh);
    }

    // 6. Slice claps on the selected channel's keysound slices.
    if (game->m_SliceClapEnabled.load()) {
        // Without an open editor, channel 0 is the selected one.
        const int32_t channel = game->m_SongEditor ? game->m_SongEditor->m_SelectedColumn[0].load() : 0;
        for (const auto& note : m_InstrumentNotes) {
            const Instrument* instrument = note->m_Instrument;
            if (!instrument || !instrument->m_KeySound || note->m_Channel != channel) continue;
            // Slice positions are relative to the note that plays the keysound: a note at beat 8
            // with a slice at 1.5 claps at 9.5.
            for (const Position& slice : instrument->m_Slices)
                FindOrCreateCommand(Position(note->m_Position.value + slice.value), p, fresh)->m_Clap = true;
        }
        MergeFreshCommands(commands, fresh);
    }

    // 7. Recount.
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
    GetDebugChannel() << "buttons " << car.m_Judgements.m_Notes << " holds " << car.m_Judgements.m_Holds;
    // A last command at time 0 would divide by zero. As an example, 300 notes with the last
    // command at two minutes make 150 per minute.
    if (!commands.empty() && commands.back()->m_Time > 0)
        GetDebugChannel() << "buttons per minute: "
                          << static_cast<float>(car.m_Judgements.m_Notes) * 60.0f * 44100.0f /
                                 static_cast<float>(commands.back()->m_Time);

    // 8. Bars, from the end: the last note command of each bar is marked.
    int prev = -1;
    // Walking backwards, the first command met with a new bar number is the last one of its bar.
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
        SongCommand& command = **it;
        // Steering notes do not qualify: a command that has nothing else in play gets no bar
        // number here and is passed over.
        const bool holds = std::any_of(command.m_Notes.begin(), command.m_Notes.end(),
                                       [](const SongNote& n) { return n.m_ButtonType != -1 && n.m_ButtonType != 9; });
        if (!holds) continue;
        command.m_BarNumber = CountScaledBars(*this, command.m_Position.value);
        if (command.m_BarNumber != prev) {
            command.m_LastOfBar = true;
            prev = command.m_BarNumber;
        }
    }
}

void Song::AlignPlayerCommands() {
    CommandList& a = m_PlayerCommands[0];
    CommandList& b = m_PlayerCommands[1];
    if (a.size() == b.size()) return;
    // Works out the time just as FindOrCreateCommand does, so equal positions give equal sample
    // times.
    auto emptyLike = [this](const SongCommand& other) {
        auto command = std::make_unique<SongCommand>(
            static_cast<int64_t>(PositionToSeconds(other.m_Position.value) * 44100.0), other.m_Position);
        command->m_Index = 0;
        command->m_BarNumber = -1;
        return command;
    };
    // Merges the two sorted lists by position. With a = 0, 1, 3 and b = 0, 2, b receives 1, then a
    // receives 2, and the 3 left over in a is copied below.
    for (size_t i = 0; i < a.size() && i < b.size();) {
        const float va = a[i]->m_Position.value;
        const float vb = b[i]->m_Position.value;
        if (va == vb) {
            ++i;
            continue;
        }
        // The index stays put after an insertion. The next round finds the two positions equal and
        // moves on.
        if (va > vb) a.insert(a.begin() + static_cast<std::ptrdiff_t>(i), emptyLike(*b[i]));
        else b.insert(b.begin() + static_cast<std::ptrdiff_t>(i), emptyLike(*a[i]));
    }
    if (a.size() != b.size()) {
        CommandList& shorter = a.size() < b.size() ? a : b;
        const CommandList& longer = a.size() < b.size() ? b : a;
        // One list has run out, so the rest of the other is mirrored with empty commands at the
        // same times.
        for (size_t k = shorter.size(); k < longer.size(); ++k) {
            auto command = std::make_unique<SongCommand>(longer[k]->m_Time, longer[k]->m_Position);
            shorter.push_back(std::move(command));
        }
    }
    if (a.size() != b.size())
        if (Game* game = Game::Get()) game->PostScreenMessage("songcommands arent same size for both players", false);
}

void Song::RunAccessibilityPasses(int p) {
    Game* game = Game::Get();
    // The editor shows the song's notes without these changes.
    if (!game || p < 0 || p > 1 || m_CommandsForEditing) return;
    CommandList& commands = m_PlayerCommands[p];

    // 1. Holds disabled: steering holds keep theirs.
    if (game->m_HoldsDisabled)
        for (auto& command : commands)
            for (SongNote& n : command->m_Notes)
                if (n.m_ButtonType != -1 && n.m_ButtonType != 9) n.m_HoldLength = 0;

    // 2. Fewer rhythm inputs.
    const int level = game->m_NumberOfRhythmInputs >= 1 && game->m_NumberOfRhythmInputs <= 5 ? game->m_NumberOfRhythmInputs : 0;
    if (level != 0) {
        // Level 1 gives b = 5 and level 5 gives b = 1. Line notes become columns at every level;
        // levels 2 and 4 convert wide notes as well, levels 3 and 4 then fold four columns into
        // two, and level 5 turns everything except steering into wide notes.
        const int b = 6 - level;
        for (auto& command : commands) {
            if (command->m_NoteCount <= 0) continue;
            bool used[4] = {};
            auto& notes = command->m_Notes;
            // Plain notes claim their columns first, so a line note falling on the same column is
            // the one to go.
            for (const SongNote& n : notes)
                if (n.m_ButtonType >= 0 && n.m_ButtonType <= 3) used[n.m_ButtonType] = true;
            for (SongNote& n : notes) {
                if (!IsLineType(n.m_ButtonType)) continue;
                // Line types 5 to 8 map to columns 0 to 3.
                const int column = n.m_ButtonType - 5;
                if (used[column]) {
                    Demote(*command, n);
                } else {
                    n.m_ButtonType = column;
                    used[column] = true;
                }
            }
            if (b == 2 || b == 4) {
                const bool tutorial = t_CurrentMission && t_CurrentMission->m_ButtonTutorial != 0 &&
                                      command->m_Position.value < 204.0f;
                for (SongNote& n : notes) {
                    if (n.m_ButtonType != 4) continue;
                    // The wide note's column follows the beat: beat 6 gives column 2. Adding 4
                    // keeps beats before the start in range, so beat -1 gives 3.
                    const int column = tutorial ? 2 : ((command->m_Position.wholeBeat % 4) + 4) % 4;
                    if (used[column]) {
                        Demote(*command, n);
                    } else {
                        n.m_ButtonType = column;
                        // Remembered for the step-aside pass below, which moves converted notes
                        // only.
                        n.m_ConvertedFromWide = true;
                        used[column] = true;
                    }
                }
            }
            for (SongNote& n : notes) {
                const int t = n.m_ButtonType;
                // Columns 0 and 2 become 1, columns 1 and 3 become 2.
                if ((b == 2 || b == 3) && t >= 0 && t <= 3) n.m_ButtonType = t % 2 + 1;
                if (b == 1 && t >= 0 && t <= 8) n.m_ButtonType = 4;
            }
            // Folding can leave two notes of one type in a command, for example columns 0 and 2
            // both as 1. The first stays and the others go out of play.
            bool seen[10] = {};
            for (SongNote& n : notes) {
                const int t = n.m_ButtonType;
                if (t < 0 || t > 9) continue;
                if (seen[t]) Demote(*command, n);
                else seen[t] = true;
            }
        }

        // Converted wide notes step aside from the columns of their neighbours.
        if (level == 2) {
            // The column of a command's first plain note in play, or -1 if it has none.
            auto firstColumn = [](const SongCommand& c) {
                if (c.m_NoteCount <= 0) return -1;
                for (const SongNote& n : c.m_Notes)
                    if (n.m_ButtonType >= 0 && n.m_ButtonType <= 3) return n.m_ButtonType;
                return -1;
            };
            for (size_t i = 0; i < commands.size(); ++i) {
                SongCommand& command = *commands[i];
                if (command.m_NoteCount <= 0) continue;
                for (SongNote& n : command.m_Notes) {
                    if (!n.m_ConvertedFromWide || n.m_ButtonType < 0 || n.m_ButtonType > 3) continue;
                    // Marks the columns of the nearest following and nearest preceding commands
                    // that have a plain note. At most two are marked, so one of the four is free.
                    bool marks[4] = {};
                    for (size_t j = i + 1; j < commands.size(); ++j)
                        if (const int c = firstColumn(*commands[j]); c >= 0) {
                            marks[c] = true;
                            break;
                        }
                    // Testing before the decrement lets the unsigned index reach 0 without
                    // wrapping round. The commands before this one have already been adjusted.
                    for (size_t j = i; j-- > 0;)
                        if (const int c = firstColumn(*commands[j]); c >= 0) {
                            marks[c] = true;
                            break;
                        }
                    if (!marks[n.m_ButtonType]) continue;
                    // The subdivision decides the search direction, so the choice is the same on
                    // each run. With columns 2 and 3 marked, a numerator of 0 takes column 1 and
                    // one of 20 takes column 0.
                    if (command.m_Position.numerator % 32 <= 16) {
                        for (int c = 3; c >= 0; --c)
                            if (!marks[c]) {
                                n.m_ButtonType = c;
                                break;
                            }
                    } else {
                        for (int c = 0; c <= 3; ++c)
                            if (!marks[c]) {
                                n.m_ButtonType = c;
                                break;
                            }
                    }
                }
            }
        }
    }

    // 3. Reduced note frequency: of two notes closer than W, the coarser
    // subdivision stays (the earlier of two alike).
    if (game->m_ReducedNoteFrequency) {
        const int d = RelaxedLoad(game->m_PlayerCars[p].m_RigLevel);
        // The window shrinks with the level: 0.5 s at 0, 0.408 at 1, 0.316 at 2, 0.224 at 3 and
        // 0.132 from 4 on.
        const float w = 0.5f - std::clamp(static_cast<float>(d) * 0.25f, 0.0f, 1.0f) * 0.368f;
        int removed = 0;
        for (size_t k = 0; k < commands.size(); ++k) {
            if (commands[k]->m_NoteCount <= 0) continue;
            for (size_t j = k + 1; j < commands.size() &&
                                   static_cast<float>(commands[j]->m_Time - commands[k]->m_Time) / 44100.0f <= w;
                 ++j) {
                if (commands[j]->m_NoteCount <= 0) continue;
                // A larger denominator means a finer subdivision: an eighth gives way to a
                // quarter, whichever comes first. The equals sign makes the later of two alike
                // lose.
                SongCommand& loser = commands[j]->m_Position.denominator >= commands[k]->m_Position.denominator
                                         ? *commands[j]
                                         : *commands[k];
                for (SongNote& n : loser.m_Notes)
                    if (n.m_ButtonType != -1) {
                        Demote(loser, n);
                        ++removed;
                    }
            }
        }
        GetDebugChannel() << "removed " << removed;
        for (auto& command : commands) {
            const auto& notes = command->m_Notes;
            if (std::none_of(notes.begin(), notes.end(), [](const SongNote& n) { return IsLineType(n.m_ButtonType); }))
                continue;
            // Where a line note is left, the plain and wide notes of the same command go, while
            // steering stays.
            for (SongNote& n : command->m_Notes)
                if (n.m_ButtonType >= 0 && n.m_ButtonType <= 4) Demote(*command, n);
        }
    }

    // 4. No simultaneous notes.
    if (game->m_DisableSimultaneousNotes) {
        // In other modes the three tests below are all false, and the choice falls to the position
        // rule at the end.
        const bool visible = game->GameModeForPlayer(p) == 0;
        for (auto& command : commands) {
            if (command->m_NoteCount <= 1) continue;
            auto& notes = command->m_Notes;
            auto has = [&notes](int a, int b) {
                return std::any_of(notes.begin(), notes.end(),
                                   [a, b](const SongNote& n) { return n.m_ButtonType == a || n.m_ButtonType == b; });
            };
            const bool orange = visible && has(5, 6);
            const bool blue = visible && has(7, 8);
            const bool wide = visible && has(4, 4);
            if (orange && blue) {
                for (SongNote& n : notes)
                    if (IsLineType(n.m_ButtonType)) {
                        Demote(*command, n);
                        // One line note goes and the break keeps the other side's.
                        break;
                    }
            } else if (orange != blue) {
                // A line on one side wins over plain and wide notes.
                for (SongNote& n : notes)
                    if (n.m_ButtonType >= 0 && n.m_ButtonType <= 4) Demote(*command, n);
            } else if (wide) {
                // The wide note wins over everything else in play, which at this point can include
                // steering.
                for (SongNote& n : notes)
                    if (n.m_ButtonType != -1 && n.m_ButtonType != 4) Demote(*command, n);
            } else {
                const Position& at = command->m_Position;
                // A fixed choice from the position, so a song thins out the same way each time.
                // Beat 5 with 1/4 and three notes gives 10 % 3 = 1, the second note. It is
                // computed before Demote lowers the count.
                const int keep = ((at.wholeBeat + at.numerator + at.denominator) % command->m_NoteCount +
                                  command->m_NoteCount) % command->m_NoteCount;
                int k = 0;
                for (SongNote& n : notes) {
                    if (n.m_ButtonType == -1) continue;
                    // Counts notes in play only, to match the range of keep.
                    if (k++ != keep) Demote(*command, n);
                }
            }
        }
    }
}

void Song::RunSituationPasses(int p) {
    Game* game = Game::Get();
    if (!game || p < 0 || p > 1) return;
    CommandList& commands = m_PlayerCommands[p];
    Car& car = game->m_PlayerCars[p];
    MissionNode* mission = t_CurrentMission;
    const int32_t* missionDifficultyPtr = game->CurrentMissionDifficulty();
    // Without a mission difficulty the value is 0, which matches none of the tests for 1, 2 or 3.
    const int missionDifficulty = missionDifficultyPtr ? *missionDifficultyPtr : 0;

    // 5. Boost tutorial: the opening beats are for boosting only.
    if (mission && mission->m_BoostTutorial && missionDifficulty == 1)
        for (auto& command : commands) {
            // Everything before beat 31 goes, steering included; a note on beat 31 itself stays.
            if (!(command->m_Position.value < 31.0f)) continue;
            command->m_NoteCount = 0;
            for (SongNote& n : command->m_Notes) n.m_ButtonType = -1;
        }

    // 6. Dialog lines that ask the player to listen play their part as music.
    {
        // Held for the whole walk, because the loop keeps references into the dialog lines.
        std::lock_guard<std::mutex> dialogLock(game->m_DialogMutex);
        if (game->m_DialogLines->is_array()) {
            for (const auto& element : *game->m_DialogLines) {
                if (!element.is_object()) continue;
                // A missing key or one of another type reads as false, so malformed dialog data
                // does not throw here. numberOf likewise returns false and leaves its output
                // unchanged.
                auto boolOf = [&element](const char* key) {
                    auto it = element.find(key);
                    return it != element.end() && it->is_boolean() && it->get<bool>();
                };
                auto numberOf = [&element](const char* key, double& out) {
                    auto it = element.find(key);
                    if (it == element.end() || !it->is_number()) return false;
                    out = it->get<double>();
                    return true;
                };
                double buttons = 0.0;
                const bool buttonsTutorial = numberOf("buttonstutorial", buttons) &&
                                             (static_cast<int>(buttons) == 3 || static_cast<int>(buttons) == 4);
                if (boolOf("standardOnly") && missionDifficulty != 1) continue;
                // Those tutorials are skipped when bit 5 of the column mask is not set.
                if (buttonsTutorial && (game->ActiveColumnMask() & 32u) == 0) continue;
                if (boolOf("holdTutorial") && game->m_HoldsDisabled) continue;
                bool timed = false;
                const float seconds = ReadOnEventTrigger(element, this, timed);
                // A line without a time, or with FLT_MAX for one, clears nothing.
                if (!timed || seconds == FLT_MAX) continue;
                const float start = static_cast<float>(SecondsToPosition(seconds));
                if (start == FLT_MAX) continue;
                // Eight seconds unless the line says otherwise. Later keys override earlier ones,
                // and -1 counts as absent: with durationBeats 16 and cancelDurationBeats 12 the
                // length is 12 beats.
                double lengthSeconds = 8.0;
                double value = 0.0;
                if (numberOf("duration", value)) lengthSeconds = value;
                if (numberOf("durationBeats", value) && value != -1.0) lengthSeconds = PositionToSeconds(value);
                float length = static_cast<float>(SecondsToPosition(lengthSeconds));
                if (numberOf("cancelDurationBeats", value) && value != -1.0) length = static_cast<float>(value);
                for (auto& command : commands) {
                    const float x = command->m_Position.value;
                    // Both ends are exclusive, so a note exactly on the starting beat stays in
                    // play.
                    if (x > start && x < start + length) ClearCommand(*command, car);
                }
            }
        }
    }

    // 7. A pending tutorial restart: nothing to hit around the restart sample.
    if (game->m_CheckpointFadeOut.load()) {
        const float restart = static_cast<float>(game->m_CheckpointFadeInStart.load()) / 44100.0f;
        for (auto& command : commands) {
            // The command's time is scaled by the playback speed before it is compared with the
            // restart sample. Notes less than 1.2 s to either side are cleared.
            const float t = static_cast<float>(ScaleSamplesByPlaybackSpeed(command->m_Time)) / 44100.0f;
            if (std::fabs(t - restart) < 1.2f) ClearCommand(*command, car);
        }
    }

    // 8. Practice restart point. The main thread sets the mode and the point while
    // this loading thread runs: the point is read after its flag, as it was written.
    if (RelaxedLoad(game->m_PracticeMode) &&
        std::atomic_ref<bool>(game->m_RestartPointSet).load(std::memory_order_acquire)) {
        const float point = RelaxedLoad(game->m_RestartPoint.value);
        for (auto& command : commands)
            if (command->m_Position.value < point) ClearCommand(*command, car);
    }

    // 9. Damaging barriers: the four beats before one hold no notes.
    if (mission && mission->m_DamagingBarriersEnabled) {
        // Keeps the lane objects from changing while they are walked.
        std::lock_guard<std::recursive_mutex> laneLock(game->m_Track->m_LaneObjectMutex);
        for (const auto& node : game->m_Track->m_LaneObjects.m_Nodes) {
            const int type = node.m_Value.m_Type;
            // Type 5 counts in each mission that gets here, type 3 only if the mission has
            // m_BacktraceWeapon set.
            if (type != 5 && !(type == 3 && mission->m_BacktraceWeapon)) continue;
            const float at = node.m_Position.value;
            for (auto& command : commands) {
                const float x = command->m_Position.value;
                // Both ends are included: a barrier at beat 32 clears beats 28 to 32.
                if (x >= at - 4.0f && x <= at) ClearCommand(*command, car);
            }
        }
    }

    // 10. Corrupted rhythm: kick drums on a grid replace the notes of nine sections.
    if (mission && mission->m_CorruptedRhythm) {
        Track& track = *game->m_Track;
        auto& types = track.m_TrackTypes;
        // Sections already on the track are used as they are, so none are added on top of them.
        const bool hasSections = std::any_of(types.m_Nodes.begin(), types.m_Nodes.end(),
                                             [](const auto& node) { return node.m_Value == TrackType_Nine; });
        if (!hasSections && !commands.empty()) {
            // Ten equal parts of the song. With the last command at beat 400, sections of two
            // beats start at 40, 80 and so on up to 360.
            const float l = commands.back()->m_Position.value / 10.0f;
            for (int k = 1; k <= 9; ++k) {
                const float a = std::floor(static_cast<float>(k) * l);
                // Read before the section is written; it is the type that the track returns to two
                // beats after the start.
                const TrackType prev = track.TrackTypeAt(Position(a + 4.0f), true);
                types.SetValue(Position(a), TrackType_Nine, 0);
                types.SetValue(Position(a + 2.0f), prev, 0);
            }
        }
        // Holds would sound through the kick pattern, so their lengths go; steering keeps its own.
        for (auto& command : commands)
            for (SongNote& n : command->m_Notes)
                if (n.m_ButtonType != 9) n.m_HoldLength = 0;
        Instrument* kick = FindInstrument("kick.ogg");
        if (!kick) Logger::Get() << "Corrupted rhythm: the song has no \"kick.ogg\"; its kick notes are silent\n";
        std::vector<int> pattern;
        if (missionDifficulty <= 1) {
            pattern = {2, 1};
        } else if (missionDifficulty == 2) {
            pattern = {0, 1, 2, 3};
        } else {
            // Even entries pick column 2 or 3 and odd ones 0 or 1, so the random pattern switches
            // between the two pairs on each kick.
            for (int i = 0; i < 30; ++i) pattern.push_back(platform::Rand() % 2 + (i % 2 == 0 ? 2 : 0));
        }
        // Both steps are exact in binary, so adding them up from a whole beat does not drift, and
        // the exact comparison in FindOrCreateCommand can meet existing commands.
        const float step = missionDifficulty == 3 ? 0.125f : 0.25f;
        // Up to difficulty 2 wide notes make way for the kicks; above that they stay.
        const int highestDemoted = missionDifficulty <= 2 ? 4 : 3;
        size_t index = 0;
        CommandList fresh;
        // A section reaches to the next node, so a last node without a successor is not used.
        for (size_t i = 0; i + 1 < types.m_Nodes.size(); ++i) {
            if (types.m_Nodes[i].m_Value != TrackType_Nine) continue;
            const float s = types.m_Nodes[i].m_Position.value;
            const float e = types.m_Nodes[i + 1].m_Position.value;
            for (auto& command : commands) {
                const float x = command->m_Position.value;
                if (x < s || x > e) continue;
                // Has to come before the kicks are placed, as they go into commands with no notes
                // left in play.
                for (SongNote& n : command->m_Notes)
                    if (n.m_ButtonType >= 0 && n.m_ButtonType <= highestDemoted) Demote(*command, n);
            }
            // The short patterns restart in each section; the long random one runs on from section
            // to section.
            if (missionDifficulty <= 2) index = 0;
            // Both ends are on the grid: two beats in steps of 0.25 have 9 places.
            for (Position q(s); q.value <= e; q = Position(q.value + step)) {
                SongCommand& c = *FindOrCreateCommand(q, p, fresh);
                // A remaining line or steering note keeps its place without a kick, and the
                // pattern does not advance.
                if (c.m_NoteCount != 0) continue;
                SongNote note;
                note.m_Instrument = kick;
                note.m_Voice = 15;
                note.m_ButtonType = pattern[index % pattern.size()];
                note.m_Command = &c;
                note.m_NoteTime = c.m_Time;
                c.m_Notes.push_back(note);
                ++c.m_NoteCount;
                ++index;
            }
        }
        // Merged once at the end, since the loops above walk the list.
        MergeFreshCommands(commands, fresh);
    }
}
