// The race steps that judge what no press did: notes that passed unhit (or,
// with autoplay, are judged automatically), holds let go or held too long, and
// the steering lanes. Main thread, once per race iteration.
#include <algorithm>
#include <cmath>

#include "audio/AudioThreadEvent.h"
#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/RelaxedAccess.h"
#include "platform/Random.h"
#include "race/Car.h"
#include "race/Judgement.h"
#include "race/RaceEffects.h"
#include "song/Song.h"
#include "song/SteeringLaneTimeline.h"
#include "song/Track.h"

namespace {

// Settles what the song clock has passed without a press: notes in each player's command list,
// holds running in the column slots, and steering lanes. CheckMissedNotes and CheckMissedHolds
// work on the player rigs, while the lane steps run over g_Cars. A lane passes through three
// methods: CheckMissedLaneThings puts the lane note at the current position in m_FoundLaneNote,
// UpdateCurrentBoostLanes takes it over as m_LaneNote and sets m_LaneActive, and the flag is
// cleared by a miss or by CheckCompletedLanes. UpdateCurrentBoostLanes therefore needs the
// m_FoundLaneNote that CheckMissedLaneThings has just written.
bool SameNote(const SongNote& a, const SongNote& b) {
    // Compares contents, not addresses, because column slots and m_LaneNote hold copies that must
    // be matched to the original in its command.
    return a.m_Instrument == b.m_Instrument && a.m_Voice == b.m_Voice && a.m_NoteTime == b.m_NoteTime;
}

// The same value goes to either the possible or the excluded points, so both totals use one scale.
// A tap and a hold in one command make 23.
int32_t NotePoints(const SongNote& note) { return note.m_HoldLength != 0 ? 13 : 10; }

void PlayMissSound() { race::PlaySound("player_miss_03", -1, 1.0f, 1.0f, 0.0f); }

// The input offset in samples, worked out in float.
int64_t InputOffsetSamples(const Game& game, int32_t rate) {
    // At a rate of 44100 an offset of 20 ms gives 882 samples. The cast drops any fraction.
    return static_cast<int64_t>(static_cast<float>(rate) * static_cast<float>(game.InputOffsetWithBufferMs()) / 1000.0f);
}

}  // namespace

// Walks back from the command cursor and settles each note whose late window has closed. Notes
// already marked hit or missed are passed over, so meeting the same commands again on later
// iterations does not judge those twice.
void Game::CheckMissedNotes(int64_t t, float beat, int64_t inputThrough) {
    Song* song = t_CurrentSong;
    if (!song || m_Paused.load(std::memory_order_relaxed) || m_ScrubPlaying) return;
    if (m_CheckpointFadeOut.load(std::memory_order_relaxed)) return;
    // Nothing is judged until 44100 samples after the checkpoint fade-in started.
    if (t < m_CheckpointFadeInStart.load(std::memory_order_relaxed) + 44100) return;
    if (Editing() != 0) return;
    const bool autoPlay = g_AutoPlay.load(std::memory_order_relaxed);
    const float accuracy = g_AutoPlayAccuracy.load(std::memory_order_relaxed);
    const JudgementWindows& windows = g_JudgementWindows;
    // Autoplay judges each note at its time; so does an editor view.
    const float W = autoPlay || IsInEditor() ? 0.0f : windows.good;
    const float E = windows.lateExtension;
    const int32_t R = m_SongSampleRate.load(std::memory_order_relaxed);
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int p = 0; p < players; ++p) {
        Car& rig = m_PlayerRigs[p];
        if (RelaxedLoad(rig.m_Wrecked)) continue;
        auto& list = song->m_PlayerCommands[p];
        const int n = static_cast<int>(list.size());
        if (n == 0 || t == 0) continue;
        const int cursor = std::clamp(m_CommandCursor.load(std::memory_order_relaxed), 0, n - 1);
        // The clock is held back to inputThrough, so a note is not called missed while a press for
        // it may still be waiting to be handled.
        const int64_t inputT = std::min(t, inputThrough) + InputOffsetSamples(*this, R);
        // Going from newest to oldest makes the lateness grow with every step, which is what
        // allows the break below. It relies on the list being in time order.
        for (int i = cursor; i >= 0; --i) {
            SongCommand& command = *list[static_cast<size_t>(i)];
            const int64_t noteTime = ScaleSamplesByPlaybackSpeed(command.m_Time);
            const float late = static_cast<float>(inputT - noteTime) / static_cast<float>(R);
            // Lateness is in seconds. With W at 0.1 the walk ends at the first command more than
            // 1.2 s late, so it does not run back to the start of the song.
            if (late > 2.0f * W + 1.0f) break;
            // With W at 0.1 and E at 0, a note is judged only once it is more than 0.05 s late.
            // Until then a press can still claim it.
            if (late <= W * 0.5f + E) continue;
            for (SongNote& note : command.m_Notes) {
                // Type 9 is the steering lane note, which the lane steps judge.
                if (note.m_Hit || note.m_Missed || note.m_ButtonType == -1 || note.m_ButtonType == 9) continue;
                if (!rig.CanPlayNotes(noteTime, -1)) {
                    // The walk meets this note again on later iterations, and the m_Excluded mark
                    // keeps its points from being added each time.
                    if (!note.m_Excluded) {
                        note.m_Excluded = true;
                        rig.m_Judgements.m_ExcludedPoints += NotePoints(note);
                    }
                    continue;
                }
                // Added before the outcome is known, so a missed note weighs in the possible
                // points as much as a hit one.
                rig.m_PossiblePoints += NotePoints(note);
                int j = Judgement_Bad;
                // Without autoplay j stays Judgement_Bad, which leads straight to the miss branch
                // below.
                if (autoPlay) {
                    j = g_AutoPlayDeterministic.load(std::memory_order_relaxed) ? rig.RollRivalJudgement(accuracy)
                                                                               : RollJudgement(accuracy);
                    note.m_Judgement = j;
                }
                if (j != Judgement_Bad) {
                    if (Editing() == 0) {
                        rig.HitNote(note, j, t, &command);
                        rig.SpawnHitEffects(note.m_ButtonType, t, false, true, true);
                    }
                    AddButtonFlash(p, note, rig, t, true, false, true);
                    note.m_Hit = true;
                    if (j == Judgement_Sync) ++rig.m_Judgements.m_Sync;
                    else if (j == Judgement_Great) ++rig.m_Judgements.m_Great;
                    else ++rig.m_Judgements.m_Good;
                    if (note.m_HoldLength != 0) {
                        const float r = static_cast<float>(platform::Rand()) / 32767.0f;
                        const float seconds = static_cast<float>(note.m_HoldLength) / 44100.0f;
                        // Autoplay settles the whole hold here, at its head. A kept hold of 88200
                        // samples counts as 2 s, which heals 4 and adds 2 of boost power.
                        if (r > RivalMissChance(accuracy)) {
                            rig.Heal(2.0f * seconds, false);
                            rig.AddBoostPower(seconds, false, false, true);
                            ++rig.m_Judgements.m_HoldsKept;
                        } else if (rig.MissNote(t, note, true)) {
                            ++rig.m_Judgements.m_HoldsDropped;
                        }
                    }
                    continue;
                }
                // Only a true result from MissNote costs the streak and plays the sound.
                if (rig.MissNote(t, note, false)) {
                    PlayMissSound();
                    rig.m_StreakHits = 0;
                    ++rig.m_Judgements.m_Miss;
                } else {
                    ++rig.m_Judgements.m_Sync;
                }
                ShowJudgementPopup(m_MissText, JudgementPopupHeight(beat), 0.15f, p);
                // The double remainder keeps the index in 0..9 for a negative type too: 12 gives 2
                // and -3 gives 7.
                SongNote& memory = m_HitSoundTable[((note.m_ButtonType % 10) + 10) % 10];
                memory = note;
                // Must follow the copy, which would otherwise overwrite the voice again.
                memory.m_Voice = kEmptyPressVoice;
            }
        }
    }
}

// Decides for each active column slot whether its hold was kept, was dropped or is still open. A
// decided slot is made inactive at the end, so one hold is not counted again on the next call.
void Game::CheckMissedHolds(int64_t t, int64_t tp, int64_t inputThrough) {
    if (!t_CurrentSong || Editing() != 0) return;
    const JudgementWindows& windows = g_JudgementWindows;
    const int32_t R = m_SongSampleRate.load(std::memory_order_relaxed);
    const float offsetSeconds = static_cast<float>(InputOffsetWithBufferMs()) / 1000.0f;
    const int players = std::clamp(m_NumPlayers, 0, 2);
    for (int p = 0; p < players; ++p) {
        Car& rig = m_PlayerRigs[p];
        // Every line hold counts the time its partner line was held as well.
        for (ColumnSlot& slot : rig.m_ColumnSlots) {
            const int type = slot.note.m_ButtonType;
            if (!slot.active || type < 5 || type > 8) continue;
            // Line types are paired 5 with 6 and 7 with 8: an odd type looks one up, an even one
            // looks one down.
            const int partner = type % 2 == 1 ? type + 1 : type - 1;
            if (rig.m_ButtonHeld[partner]) slot.pairedHeld += t - tp;
        }
        const int64_t inputT = std::min(t, inputThrough) + InputOffsetSamples(*this, R);
        const int64_t lateWindow = static_cast<int64_t>(windows.holdRelease * 44100.0f);
        for (int column = 0; column <= 8; ++column) {
            ColumnSlot& slot = rig.m_ColumnSlots[column];
            if (!slot.active) continue;
            const int type = slot.note.m_ButtonType;
            if (type < 0 || type > 8) continue;
            const int64_t T0 = slot.note.m_NoteTime;
            const int64_t L = slot.note.m_HoldLength;
            bool completed = false, dropped = false;
            if (slot.releaseTime == 0) {
                // A zero releaseTime means the button is still down. With L at 22050 and a window
                // of 11025, the hold is over more than 33075 samples after its start: kept in
                // accessible timing mode, dropped otherwise.
                if (inputT - T0 > L + lateWindow) (m_AccessibleTimingMode ? completed : dropped) = true;
            } else {
                // At most 20 ms, or 882 samples at 44100, so a long stall does not shift the time
                // below by half its length.
                const int64_t frame = std::clamp<int64_t>(t - tp, 0, R / 50);
                const float tolerance = (std::min(0.005f, static_cast<float>(frame) / static_cast<float>(R)) +
                                         windows.holdRelease) * 0.5f;
                // Measures the current time against the hold's end, not the release time. A hold
                // let go early therefore stays open and is kept once the clock reaches its end,
                // provided the grace has not run out before that.
                const float off = offsetSeconds + static_cast<float>(t - frame / 2 - (T0 + L)) / static_cast<float>(R);
                completed = std::fabs(off) <= tolerance;
                int64_t grace = static_cast<int64_t>(windows.holdReleaseGrace * 44100.0f);
                if (slot.note.m_FromMouse) {
                    // Mouse holds get a grace that grows with their length: 0.25 s up to a
                    // half-second hold, 0.5 s from one second on. A hold of 0.75 s gives c = 0.5
                    // and a grace of 0.375 s.
                    const float c = std::clamp((static_cast<float>(L) / 44100.0f - 0.5f) * 2.0f, 0.0f, 1.0f);
                    grace = static_cast<int64_t>(44100.0f * (0.25f + 0.25f * c));
                }
                // A re-grab the input thread has not handed over yet may still come.
                dropped = std::min(t, inputThrough) - slot.releaseTime > grace;
            }
            // Holding the partner line for more than a tenth of the hold drops it, even if it was
            // otherwise held correctly. Testing the length first exempts short holds and keeps a
            // zero length out of the division.
            if (L > 11025 && static_cast<double>(slot.pairedHeld) / static_cast<double>(L) > 0.1) dropped = true;
            if (!completed && !dropped) continue;
            if (completed) {
                ++rig.m_Judgements.m_HoldsKept;
                if (type <= 4) AddButtonFlash(p, slot.note, rig, t, true, false, false);
            }
            if (dropped) {
                SongNote* note = &slot.note;
                // The slot has only a copy, so the miss is given to the command's own note where
                // one matches. Without a match the copy is used.
                if (SongCommand* command = slot.note.m_Command)
                    for (SongNote& candidate : command->m_Notes)
                        if (SameNote(candidate, slot.note)) {
                            note = &candidate;
                            break;
                        }
                if (rig.MissNote(t, *note, true)) {
                    PlayMissSound();
                    ShowJudgementPopup(m_TooLateText, 0.6f, 0.15f, p);
                    ++rig.m_Judgements.m_HoldsDropped;
                    Instrument* instrument = note->m_Instrument;
                    if (m_NumPlayers == 1 && instrument && instrument->m_KeySound)
                        MainToAudioEvent(AudioThreadEvent(Event_StopInstrument, instrument));
                } else {
                    ++rig.m_Judgements.m_HoldsKept;
                }
            }
            // Reached for kept and dropped holds alike, since an open one has already moved on to
            // the next column.
            rig.EndHoldEffect(type);
            slot.active = false;
        }
    }
}

void Game::CheckMissedLaneThings(int64_t t) {
    // Cleared before any early return, so that no lane note from an earlier call is left for
    // UpdateCurrentBoostLanes to pick up.
    for (Car* rig : g_Cars) rig->m_FoundLaneNote = nullptr;
    Song* song = t_CurrentSong;
    if (!song || Editing() != 0 || m_Paused.load(std::memory_order_relaxed)) return;
    const Position s(static_cast<float>(song->SamplesToPosition(t)));
    for (Car* rig : g_Cars) {
        if (!RelaxedLoad(rig->m_Active) || RelaxedLoad(rig->m_Wrecked)) continue;
        // Computer rigs follow the lanes of player 0.
        const int q = rig->IsPlayer() ? std::clamp(rig->m_PlayerIndex, 0, 1) : 0;
        int index = -1;
        const Song::SteeringLanes& entry = SteeringLaneTimeline::ValueAt(song->m_SteeringLanes[q], s, index);
        SongNote* laneNote = nullptr;
        if (SongCommand* command = entry.m_Note.m_Command)
            for (SongNote& note : command->m_Notes)
                if (note.m_ButtonType == 9) {
                    laneNote = &note;
                    break;
                }
        if (!laneNote) continue;
        // Set before the tests below, because UpdateCurrentBoostLanes needs it to start a lane
        // that is not active yet.
        rig->m_FoundLaneNote = laneNote;
        if (entry.m_LaneValue == 0 || !rig->m_LaneActive || !m_Track) continue;
        const float middle = m_Track->TrackMiddleAt(rig->m_RigLevel, s);
        // Exactly 5 from the middle still passes; anything beyond it on either side is a miss.
        if (std::fabs(rig->LateralAt(t) - middle) <= 5.0f) continue;
        if (!rig->MissNote(t, *laneNote, true)) continue;
        if (rig->IsPlayer()) {
            PlayMissSound();
            Instrument* instrument = entry.m_Note.m_Instrument;
            if (m_NumPlayers == 1 && instrument && instrument->m_KeySound)
                MainToAudioEvent(AudioThreadEvent(Event_StopInstrument, instrument));
        }
        ++rig->m_Judgements.m_LaneMisses;
        ++rig->m_Judgements.m_HoldsDropped;
        // Makes the miss count once. The test above now skips this rig, and
        // UpdateCurrentBoostLanes does not start the lane again while the found note equals
        // m_LaneNote.
        rig->m_LaneActive = false;
        if (laneNote->m_Command) rig->m_LastLaneMissPosition = laneNote->m_Command->m_Position;
    }
}

// Credits a lane once its end has passed without a miss. m_LaneNote is a copy, so the original is
// looked up by time and then by SameNote before its marks are read.
void Game::CheckCompletedLanes(int64_t t) {
    Song* song = t_CurrentSong;
    if (!song) return;
    for (Car* rig : g_Cars) {
        if (!RelaxedLoad(rig->m_Active) || RelaxedLoad(rig->m_Wrecked)) continue;
        const SongNote& lane = rig->m_LaneNote;
        if (!lane.m_Instrument) continue;
        const bool player = rig->IsPlayer();
        // A computer rig leaves its notes unmarked: its lane counts once, while held.
        if (!player && !rig->m_LaneActive) continue;
        const int q = player ? std::clamp(rig->m_PlayerIndex, 0, 1) : 0;
        const int index = song->FindNearestCommand(lane.m_NoteTime, q);
        if (index < 0) continue;
        SongCommand& command = *song->m_PlayerCommands[q][static_cast<size_t>(index)];
        SongNote* found = nullptr;
        for (SongNote& note : command.m_Notes)
            if (SameNote(note, lane)) {
                found = &note;
                break;
            }
        // For a player, the judgement written below is the mark that keeps a finished lane from
        // counting again.
        if (!found || found->m_Missed || found->m_Judgement != 0) continue;
        // Compared in the rig's own time. A lane starting at 44100 with length 22050 is complete
        // from 66150 on.
        if (rig->ToCarTime(t) < lane.m_NoteTime + lane.m_HoldLength) continue;
        if (player) found->m_Judgement = Judgement_Sync;
        rig->m_LaneCompletionTime = t;
        rig->m_LaneActive = false;
        ++rig->m_Judgements.m_HoldsKept;
        ++rig->m_Judgements.m_Sync;
        rig->CheckComboMilestone(t);
    }
}

void Game::UpdateCurrentBoostLanes(int64_t t) {
    (void)t;
    for (Car* rig : g_Cars) {
        const SongNote* found = rig->m_FoundLaneNote;
        // While the same lane goes on nothing is touched, so a lane that was missed or completed
        // stays inactive until a different one is found.
        if (!found || SameNote(*found, rig->m_LaneNote)) continue;
        rig->m_LaneNote = *found;
        rig->m_LaneNoteCopy = *found;
        rig->m_LaneActive = true;
        // Puts the completion time far before the song's start, so the previous lane's completion
        // does not carry over to this one.
        if (found->m_Instrument) rig->m_LaneCompletionTime = -441000;
    }
}
