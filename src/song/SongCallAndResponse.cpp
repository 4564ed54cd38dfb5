// Call-and-response sections and the generators of the two modes played by
// ear: both run the standard generator, then add cue notes to the player's
// commands (and, in call and response, take the call halves out of play).
#include <algorithm>
#include <cmath>

#include "audio/Instrument.h"
#include "campaign/MissionNode.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "song/Song.h"
#include "song/Track.h"

namespace {

using CommandList = Song::CommandList;

// Ten seconds before sample zero at 44100 samples a second. It stands for "nothing has played
// yet", so that even a cue starting somewhat before the song counts as later than the last
// confirmation and is not delayed.
constexpr int64_t kNoConfirmationYet = -441000;

// What one generation remembers between notes.
struct CueState {
    // Indexed by button type, 0 to 9: the sample time of the last note of that type that got a
    // confirmation cue, plus 100. One CueState has to last through a whole walk over the commands
    // in time order, or overlaps go unnoticed.
    int64_t lastConfirmation[10];
    CueState() { std::fill(std::begin(lastConfirmation), std::end(lastConfirmation), kNoConfirmationYet); }
};

int CueSoundIndex(const Game& game, int type) {
    // Settings 0 to 9 pick the sound of each button type and the entries from 10 on its pan, so
    // callers filter out type -1 first. A result of -1 means no sound and must be tested before it
    // indexes a kit.
    const int sound = game.m_AudioCueSettings[type];
    return sound >= 0 && sound <= 9 ? sound : -1;
}

// Left -1 .. right 1 from the setting's -5 .. 5; line notes may follow their lane.
void SetCuePan(const Song& song, const Game& game, int difficulty, const SongCommand& command, int type,
               bool withSlide, SongNote& cue) {
    const float setting = static_cast<float>(game.m_AudioCueSettings[10 + type]);
    // A setting of -5 gives -1, 0 gives 0 and 3 gives 0.6; anything outside -5 to 5 is clamped to
    // the nearer end.
    cue.m_Pan = std::clamp((setting + 5.0f) / 10.0f, 0.0f, 1.0f) * 2.0f - 1.0f;
    cue.m_PanSlide = false;
    if (!game.m_PanZigZagAudioCues || type < 5 || type > 8) return;
    (void)song;
    // The lane middle is read where the note itself is due, not at the earlier moment where its
    // cue plays.
    const float middle = game.m_Track->TrackMiddleAt(std::clamp(difficulty, 0, Track::kDifficultyCount - 1),
                                                    command.m_Position);
    // This replaces the pan from the setting. The block's first entry is the edge where the line
    // starts and the second where it ends, so a sliding cue travels across the ears as the line
    // travels across the track.
    cue.m_Pan = (cue.m_PlayerBlock[0] - middle) / 5.0f;
    if (withSlide) {
        cue.m_PanEnd = (cue.m_PlayerBlock[1] - middle) / 5.0f;
        cue.m_PanSlide = true;
    }
}

// The cue sound of a note: the held form for a hold, which then lasts as long.
void SetCueSound(const Game& game, int type, SongNote& cue) {
    // Without a chosen sound the cue gets a null instrument, yet the caller still adds it to its
    // command.
    const int sound = CueSoundIndex(game, type);
    const bool held = cue.m_HoldLength > 0;
    // Kit 0 holds the tap sounds and kit 1 the held ones; kit 2, the reversed sounds, is used by
    // AddConfirmationCue. The hold length must already be in the cue, since it selects the kit and
    // the end.
    cue.m_Instrument = sound < 0 ? nullptr : game.m_CueKits[held ? 1 : 0][sound].get();
    cue.m_End = held ? cue.m_HoldLength : kSongNoteEndOfSample;
}

}  // namespace

double CallAndResponseSectionBeats() {
    // A button tutorial fixes the section at 4 beats, whatever size the player has chosen.
    if (t_CurrentMission && t_CurrentMission->m_ButtonTutorial != 0) return 4.0;
    const Game* game = Game::Get();
    switch (game ? game->m_CnrSectionSize : 0) {
        case 1: return 2.0;
        case 2: return 8.0;
        default: return 4.0;  // 0, and anything the options never write
    }
}

Song::CallAndResponseSection Song::GetCallAndResponseSection(float position, const Car& /*rig*/) const {
    CallAndResponseSection section;
    const auto& tempo = Maps().m_TempoMap;
    const int i = tempo.IndexAtOrBefore(position);
    // Sections are counted from the tempo node at or before the position, so each tempo node
    // starts the call and response grid afresh. Before the first node the section keeps its
    // default start.
    if (i >= 0) section.m_Start = tempo.m_Nodes[static_cast<size_t>(i)].m_Position.value;
    section.m_Beats = CallAndResponseSectionBeats();
    return section;
}

void Song::AddCountIn(int player) {
    Game* game = Game::Get();
    // The claps go into player 0's list alone, so a second player's generation adds none.
    if (!game || player != 0) return;
    const double start = GetBPMAt(0.0f);
    // The doubling loop below would not end for a zero or negative tempo, so an unusable one has
    // to leave here.
    if (!IsUsableTempo(start)) {
        Logger::Get() << "Count-in: no usable tempo at the start; no count-in\n";
        return;
    }
    // Folds the tempo into 95 to 199.5 so that the claps come at a countable pace. At 80 BPM, b
    // becomes 160 and m 2, which makes a clap interval of 60 / 160 = 0.375 s; at 240 BPM, m is 0.5
    // and the interval 0.5 s.
    double b = start;
    double m = 1.0;
    while (b < 95.0) b *= 2.0, m *= 2.0;
    while (b > 199.5) b *= 0.5, m *= 0.5;
    const double beat = 60.0 / (start * m);
    CommandList fresh;
    for (int i = 1; i <= 4; ++i) {
        // The claps lie before beat 0, at one to four intervals. Binding the command itself rather
        // than its list slot keeps the reference good while fresh grows, because the commands live
        // on the heap.
        SongCommand& command =
            *FindOrCreateCommand(Position(static_cast<float>(SecondsToPosition(-i * beat))), 0, fresh);
        SongNote clap;
        clap.m_Instrument = game->m_ClapInstrument;
        clap.m_Volume = 0.3f;
        clap.m_Voice = 17;
        clap.m_PlayerBus = true;
        // Cues of a note carry its button type here; a clap belongs to no note, hence -1.
        clap.m_HearingType = -1;
        clap.m_HearingTime = command.m_Time;
        clap.m_NoteTime = command.m_Time;
        clap.m_Command = &command;
        command.m_Notes.push_back(clap);
    }
    MergeFreshCommands(m_PlayerCommands[0], fresh);
}

namespace {

// The reversed form of a note's cue, swelling into the moment the note is due.
// A confirmation of the same type still playing delays this one and skips the
// start of its sound instead.
void AddConfirmationCue(Song& song, const Game& game, int player, int difficulty, const SongCommand& command,
                        const SongNote& n, float volume, CueState& state, CommandList& fresh) {
    const int type = n.m_ButtonType;
    const int sound = CueSoundIndex(game, type);
    // Leaving before the state is updated means that a note without a confirmation does not delay
    // the next one.
    if (!game.m_PlayConfirmationCues || sound < 0) return;
    Instrument* reversed = game.m_CueKits[2][sound].get();
    if (!reversed) return;
    // Starting one sound length early makes the reversed sound end exactly on the note.
    const int64_t s = song.PositionToSamples(command.m_Position.value) - reversed->FrameCount();
    const int64_t last = state.lastConfirmation[type];
    // A note at sample 100000 with a sound of 30000 frames wants to start at 70000. If the last
    // confirmation runs to 80000, the cue starts there with its first 10000 frames skipped, and
    // still ends at 100000.
    const int64_t offset = s > last ? 0 : last - s;
    state.lastConfirmation[type] = command.m_Time + 100;
    const int64_t start = std::max(s, last);
    SongCommand& target = *song.FindOrCreateCommand(
        Position(static_cast<float>(song.SecondsToPosition(static_cast<double>(start) / 44100.0))), player, fresh);
    // Copying the note brings along its line block, which SetCuePan reads. The fields that make it
    // a playable note are overwritten below.
    SongNote cue = n;
    cue.m_Instrument = reversed;
    cue.m_Voice = 38 + type;
    // Type -1 keeps the cue out of play, so the command's note count is not raised for it.
    cue.m_ButtonType = -1;
    cue.m_PlayPosition = cue.m_SliceStart = offset;
    cue.m_End = kSongNoteEndOfSample;
    cue.m_PlayerBus = true;
    cue.m_HearingType = type;
    cue.m_HearingTime = command.m_Time;
    cue.m_Volume = volume;
    cue.m_NoteTime = target.m_Time;
    cue.m_Command = &target;
    SetCuePan(song, game, difficulty, command, type, false, cue);
    target.m_Notes.push_back(cue);
}

// The cue of a note in the command at `at`: its cue sound, heard by the note's type.
void AddCallCue(Song& song, const Game& game, int player, int difficulty, const SongCommand& command,
                const SongNote& n, const Position& at, float volume, bool setVolume, CommandList& fresh) {
    const int type = n.m_ButtonType;
    SongCommand& target = *song.FindOrCreateCommand(at, player, fresh);
    SongNote cue = n;
    // Each button type has its own voice: 18 to 27 for call cues, 38 to 47 for confirmations.
    cue.m_Voice = 18 + type;
    cue.m_ButtonType = -1;
    // Without setVolume the cue keeps the volume of the note it was copied from, and the volume
    // argument is ignored.
    if (setVolume) cue.m_Volume = volume;
    SetCueSound(game, type, cue);
    cue.m_PlayPosition = cue.m_SliceStart = 0;
    // The note may be the second part of a split steering hold, but its cue is a sound that starts
    // from its beginning.
    cue.m_HoldContinuation = false;
    cue.m_PlayerBus = true;
    cue.m_HearingType = type;
    cue.m_HearingTime = command.m_Time;
    cue.m_NoteTime = target.m_Time;
    cue.m_Command = &target;
    // The note's own command is passed, not the target, so the pan fits the track where the note
    // is due.
    SetCuePan(song, game, difficulty, command, type, true, cue);
    target.m_Notes.push_back(cue);
}

}  // namespace

void Song::GenerateAudibleCueCommands(int player) {
    Game* game = Game::Get();
    if (!game || player < 0 || player > 1) return;
    // The cues are derived from the notes that the standard generator leaves in the list, so it
    // has to run first.
    GenerateStandardCommands(player);
    AddCountIn(player);
    const int difficulty = game->m_PlayerCars[player].m_RigLevel;
    // In the editor the gap is zero and the cue sounds together with its note.
    const double gap = m_CommandsForEditing ? 0.0 : AudioCueGapBeats(game->m_AudioCuesGap);
    CueState state;
    // New commands wait here until the loop is over: adding them to the list during the walk would
    // invalidate its iterators.
    CommandList fresh;
    CommandList& commands = m_PlayerCommands[player];
    for (auto& commandPtr : commands) {
        SongCommand& command = *commandPtr;
        if (command.m_NoteCount == 0) continue;
        // Cues may land in this very command: walk it by index over copies.
        const size_t count = command.m_Notes.size();
        for (size_t k = 0; k < count; ++k) {
            const SongNote n = command.m_Notes[k];
            if (n.m_ButtonType == -1) continue;
            const double bpm = GetBPMAt(command.m_Position.value);
            const double e = FoldTempoFactor(bpm, 80.0, 168.0);
            // The gap counts beats of the folded tempo. With a gap of 1, 120 BPM gives a lead of
            // 0.5 s, while 200 BPM folds to 100 and gives 0.6 s, two of the song's own beats.
            const double lead = IsUsableTempo(bpm) ? 60.0 / bpm * gap / e : 0.0;
            const Position at(static_cast<float>(SecondsToPosition(PositionToSeconds(command.m_Position.value) - lead)));
            AddCallCue(*this, *game, player, difficulty, command, n, at, 0.7f, true, fresh);
            AddConfirmationCue(*this, *game, player, difficulty, command, n, 0.4f, state, fresh);
        }
    }
    MergeFreshCommands(commands, fresh);
}

void Song::GenerateCallAndResponseCommands(int player) {
    Game* game = Game::Get();
    if (!game || player < 0 || player > 1) return;
    GenerateStandardCommands(player);
    AddCountIn(player);
    // The bits are rebuilt from nothing by the cycle walk further down.
    game->m_CallBeatBits.clear();
    Car& car = game->m_PlayerCars[player];
    const int difficulty = car.m_RigLevel;
    CommandList& commands = m_PlayerCommands[player];
    // Section length in beats at a position, scaled by the scroll multiplier for the tempo there.
    // Both passes below use it, so that they agree on where sections lie.
    auto sectionBeats = [&](float x) { return GetCallAndResponseSection(x, car).m_Beats * ScrollMultiplier(GetBPMAt(x), difficulty); };

    // Steering holds are cut at section ends, the rest continuing in the next
    // section. Times are compared unscaled, as the section ends are: each cut
    // then moves a whole section on, so the passes end within the song's
    // section count.
    int sections = 1;
    if (!commands.empty()) {
        double shortest = 1e300;
        for (const auto& command : commands) shortest = std::min(shortest, sectionBeats(command->m_Position.value));
        // Counting from the first command if it lies before beat 0 includes the count-in. A span
        // of 400 beats with a shortest section of 4 allows 102; the cap of 1e6 keeps the cast to
        // int in range.
        const double span = commands.back()->m_Position.value - std::min(0.0f, commands.front()->m_Position.value);
        if (shortest > 0.0) sections = static_cast<int>(std::min(1e6, std::ceil(span / shortest))) + 2;
    }
    CommandList fresh;
    for (int pass = 0;; ++pass) {
        if (pass > sections) {
            Logger::Get() << "Call and response: steering holds still split after " << sections
                          << " passes; stopped\n";
            break;
        }
        bool split = false;
        for (auto& commandPtr : commands) {
            SongCommand& command = *commandPtr;
            if (command.m_NoteCount == 0) continue;
            const float x = command.m_Position.value;
            const double l = sectionBeats(x);
            // Written as a negation so that NaN is skipped too; fmod needs a positive length.
            if (!(l > 0.0)) continue;
            const double s = GetCallAndResponseSection(x, car).m_Start;
            // The doubled fmod gives a phase of at least 0 also before the section start. With s =
            // 0 and l = 4, x = 5.5 has phase 1.5 and ends at 8, while x = -1 has phase 3 and ends
            // at 0.
            const double e = x - std::fmod(std::fmod(x - s, l) + l, l) + l;
            const int64_t end = PositionToSamples(e);
            const size_t count = command.m_Notes.size();
            for (size_t k = 0; k < count; ++k) {
                SongNote& n = command.m_Notes[k];
                if (n.m_ButtonType != 9 || n.m_HoldLength <= 0 || command.m_Time + n.m_HoldLength <= end) continue;
                // At 120 BPM a beat is 22050 samples. With 4-beat sections, a 10-beat hold from
                // beat 2 keeps 44100 samples up to beat 4 and passes on 176400, which the next
                // pass cuts again at beat 8.
                const int64_t kept = std::max<int64_t>(end - command.m_Time, 0);
                const int64_t rest = n.m_HoldLength - kept;
                n.m_HoldLength = kept;
                if (rest <= 0) continue;
                SongCommand& next = *FindOrCreateCommand(Position(static_cast<float>(e)), player, fresh);
                SongNote continuation = command.m_Notes[k];
                continuation.m_HoldLength = rest;
                continuation.m_HoldContinuation = true;
                continuation.m_NoteTime = next.m_Time;
                continuation.m_Command = &next;
                next.m_Notes.push_back(continuation);
                // The continuation is a real steering note, unlike the cues, so it counts.
                ++next.m_NoteCount;
                split = true;
            }
        }
        // Merging after the walk puts the continuations into the list, where the next pass can
        // find and cut them in turn.
        MergeFreshCommands(commands, fresh);
        if (!split) break;
    }

    CueState state;
    int lastCycleStart = -1;
    for (auto& commandPtr : commands) {
        SongCommand& command = *commandPtr;
        if (command.m_NoteCount == 0) continue;
        const float x = command.m_Position.value;
        const double l = sectionBeats(x);
        if (!(l > 0.0)) continue;
        const double s = GetCallAndResponseSection(x, car).m_Start;
        // A cycle is two sections: phases below l are the call, the rest the response. With s = 0,
        // l = 4 and x = 13.5 the phase is 5.5, so this is a response in the cycle from beat 8 to
        // 16.
        const double phase = std::fmod(std::fmod(x - s, 2.0 * l) + 2.0 * l, 2.0 * l);
        for (SongNote& n : command.m_Notes) n.m_StartOfZigZag = n.m_EndOfZigZag = true;
        const int64_t cycleEnd = PositionToSamples(x - phase + 2.0 * l);
        if (phase < l) {
            // The call half still sounds as music but cannot be hit. Steering notes, type 9, stay
            // in play here.
            for (SongNote& n : command.m_Notes)
                if (n.m_ButtonType >= 0 && n.m_ButtonType <= 8) {
                    n.m_ButtonType = -1;
                    --command.m_NoteCount;
                    --car.m_Judgements.m_Notes;
                }
            continue;
        }
        bool heard = false;
        const size_t count = command.m_Notes.size();
        for (size_t k = 0; k < count; ++k) {
            SongNote& note = command.m_Notes[k];
            if (note.m_ButtonType == -1) continue;
            // A response hold may not run on into the next cycle's call, so the note itself is
            // shortened before its cue copies the length.
            if (note.m_HoldLength > 0 && command.m_Time + note.m_HoldLength > cycleEnd)
                note.m_HoldLength = std::max<int64_t>(cycleEnd - command.m_Time, 0);
            const SongNote n = note;
            // The cue sounds one whole section earlier, at the matching place in the call half.
            // The 0.0f is unused, as the cue keeps the note's volume.
            AddCallCue(*this, *game, player, difficulty, command, n, Position(static_cast<float>(x - l)), 0.0f, false,
                       fresh);
            AddConfirmationCue(*this, *game, player, difficulty, command, n, 0.3f, state, fresh);
            heard = true;
        }
        // Cycles whose response has nothing to hit get no cymbals and no call beats.
        if (!heard) continue;
        // The whole beat on which the cycle starts: for x = 13.5 and phase 5.5 it is 13.5 - 5 =
        // 8.5, cut to 8. Commands come in time order, so comparing with the last start handles
        // each cycle once.
        const int k = static_cast<int>(x - std::floor(phase));
        if (k == lastCycleStart) continue;
        lastCycleStart = k;
        // Marks the beats of the call half, skipping those before beat 0, which have no index.
        for (int i = k; i - k < l; ++i) {
            if (i < 0) continue;
            if (static_cast<size_t>(i) >= game->m_CallBeatBits.size()) game->m_CallBeatBits.resize(static_cast<size_t>(i) + 1);
            game->m_CallBeatBits[static_cast<size_t>(i)] = true;
        }
        // Places a cymbal so that it ends on the given beat, by starting it its own length
        // earlier. A missing sound counts as zero frames and lands on the beat itself.
        auto sectionCue = [&](Instrument* sound, double beat) {
            const int64_t frames = sound ? sound->FrameCount() : 0;
            const double at = SecondsToPosition(static_cast<double>(PositionToSamples(beat) - frames) / 44100.0);
            SongCommand& target = *FindOrCreateCommand(Position(static_cast<float>(at)), player, fresh);
            SongNote cue;
            cue.m_Instrument = sound;
            cue.m_Voice = 28;
            cue.m_PlayerBus = true;
            cue.m_HearingType = -1;
            cue.m_HearingTime = command.m_Time;
            cue.m_NoteTime = target.m_Time;
            cue.m_Command = &target;
            target.m_Notes.push_back(cue);
        };
        // The low cymbal leads into the call and the other one into the response, at beats 8 and
        // 12 in the example above.
        sectionCue(game->m_SectionCymbalLow.get(), k);
        sectionCue(game->m_SectionCymbal.get(), k + l);
    }
    MergeFreshCommands(commands, fresh);
}
