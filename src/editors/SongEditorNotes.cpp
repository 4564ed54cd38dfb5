// The song editor's edits of the note pattern: notes from the note inputs,
// live recording, holds, deletion, height, and the zig-zag operations.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sstream>

#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/ButtonEditCommand.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "song/Song.h"
#include "ui/Narrator.h"

namespace {

void SongNotesSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

// A typed number: leading blanks skipped, trailing text ignored. Text that is
// no number, overflows or underflows, or is infinite, NaN or subnormal is refused.
bool ParseSongEditorFloat(const std::string& text, float& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but doesn't clear it on success, so an old ERANGE would
    // make a good number look bad.
    errno = 0;
    const float v = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    // The words "inf" and "nan" are parsed without a range error, so they have to be caught here.
    // The output is written after the last check, so a refused text leaves it untouched.
    if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL) return false;
    out = v;
    return true;
}

// Both ends are inclusive, so with cursor and anchor together the span still matches notes exactly
// at the cursor. A note's start is what counts, not its hold.
bool ButtonInSpan(const Button& b, float lo, float hi) { return b.m_Position.value >= lo && b.m_Position.value <= hi; }

// Types 5 and 6 form one line, 7 and 8 the other. So 5 with 6 is true, 6 with 7 is false, and
// types outside the two pairs never match, not even with themselves.
bool SameZigZagLine(int a, int b) {
    return (a == 5 || a == 6) ? (b == 5 || b == 6) : (a == 7 || a == 8) && (b == 7 || b == 8);
}

}  // namespace

// The commands are regenerated from the edited pattern before the models are rebuilt. Callers run
// this after their own lock scope has closed.
void SongEditor::RegenerateAndRebuild(const char* trace, bool force) {
    GetDebugChannel() << trace;
    if (t_CurrentSong) t_CurrentSong->GenerateCommands(true, force);
    RebuildNoteModels();
}

// Besides answering, this tells the user why the edit is refused. Callers therefore test it last
// in their conditions, so the message isn't heard when the edit would have been dropped for
// another reason.
bool SongEditor::ZigZagsLocked() const {
    SongData* data = t_CurrentSong ? t_CurrentSong->m_SongData : nullptr;
    if (!data || !data->m_ZigZagAutogen) return false;
    GetNarratedChannel() << "Can't edit zig zags while zig zag autogeneration is on.\n";
    return true;
}

void SongEditor::EditNote(int type, bool zigZagStart, bool move) {
    // Negative types stop here, so the "any type" value -1 of MoveNotesToChannel can't be reached
    // through this call.
    if (!t_CurrentSong || !ChannelView() || type < 0) return;
    if (move) {
        MoveNotesToChannel(type);
        return;
    }
    // The edits here share one pattern: build the command before touching the notes, change them,
    // call RecordAfter, then hand the command to ExecuteCommand. Building it later would lose the
    // state that undo returns to.
    auto command = std::make_unique<ButtonEditCommand>(this, "edit note");
    const int column = CurrentColumn();
    Button note;
    note.m_Channel = column;
    note.m_Position = g_EditorCursor;
    note.m_ButtonType = type;
    note.m_StartOfZigZag = zigZagStart;
    note.m_ZigZagMagnitude = 2.0f;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // Can't be null here: the song was checked above, and passing true creates a missing
        // pattern.
        std::vector<Button>& pattern = *CurrentPattern(true);
        bool insert = true;
        // Walking backwards keeps the indices still to be visited valid when a note is erased. The
        // reference b must not be used after the erase.
        for (size_t i = pattern.size(); i-- > 0;) {
            const Button& b = pattern[i];
            if (b.m_Channel != column || b.m_Position.value != g_EditorCursor.value) continue;
            if (b.m_ButtonType == type) {
                // Pressing the same input again takes the note away.
                pattern.erase(pattern.begin() + static_cast<std::ptrdiff_t>(i));
                // Notes of other kinds at the same spot are kept, except for the partner on the
                // same zig-zag line. Pressing 6 on a 5 replaces it, while pressing 2 beside a 1
                // leaves both.
                insert = false;
            } else if (SameZigZagLine(type, b.m_ButtonType)) {
                pattern.erase(pattern.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (type >= 5 && type <= 8) {
            // Zig-zags take the size last set in the editor instead of the default 2. Types 5 and
            // 8 start at offsets 2 and -2, mirror images that match what MirrorNotes does; 6 and 7
            // start at 0.
            note.m_ZigZagMagnitude = m_ZigZagSize;
            note.m_ZigZagStartOffset = type == 5 ? 2.0f : type == 8 ? -2.0f : 0.0f;
        }
        if (insert) {
            pattern.push_back(note);
            // This is just a notice: the note has been placed even where no sample sounds.
            if (!FindSampleAt(g_EditorCursor, column).found) GetNarratedChannel() << "The cursor isn't on a sample.\n";
        }
    }
    // The lock is released by now. The refresh regenerates the commands, and rebuilds the track as
    // well if the edit moved the song's end.
    RefreshTrackIfNeeded();
    if (Game* game = Game::Get(); game && game->UsesAudibleCues(0)) RequestAudioScrub();
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

// Finds the nearest note of the given type at or before the cursor and stretches its hold to end
// there. Using it at the start of a held note removes the hold.
void SongEditor::EditHoldDuration(int type) {
    Song* song = t_CurrentSong;
    if (!song || !ChannelView() || type < 0) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        std::vector<Button>* pattern = CurrentPattern();
        int best = -1;
        float bestD = 0.0f;
        for (size_t i = pattern ? pattern->size() : 0; i-- > 0;) {
            const Button& b = (*pattern)[i];
            const float d = Position(g_EditorCursor.value - b.m_Position.value).value;
            // A note right at the cursor without a hold is passed over, as it would gain nothing.
            // With unheld notes at 4 and 6, a cursor at 7 gives the second a hold of 1, while a
            // cursor at 6 skips it and gives the first a hold of 2.
            if (b.m_ButtonType != type || d < 0.0f || (d == 0.0f && b.m_HoldDuration.value == 0.0f)) continue;
            if (best < 0 || d < bestD) {
                best = static_cast<int>(i);
                bestD = d;
            }
        }
        if (best >= 0) {
            auto command = std::make_unique<ButtonEditCommand>(this, "edit hold duration");
            Button& b = (*pattern)[static_cast<size_t>(best)];
            // The note may start well before the selection, so its own position is added to the
            // snapshot before the hold changes; otherwise undo would miss it.
            command->RecordBefore(b.m_Position);
            b.m_HoldDuration = Position(g_EditorCursor.value - b.m_Position.value);
            SongNotesSay("hold duration " + b.m_HoldDuration.ToText() + " \n");
            command->RecordAfter();
            ExecuteCommand(std::move(command));
        }
    }
    // Runs after the lock scope, and also when no note was found.
    RegenerateAndRebuild("NOTES DISAPPEARING: edit button duration\n");
}

void SongEditor::MoveNotesToChannel(int type) {
    Song* song = t_CurrentSong;
    if (!song || !ChannelView()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        std::vector<Button>* pattern = CurrentPattern();
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        // The cursor's column is the destination. Notes in the span are moved there from whichever
        // channel they were on, and a type of -1 takes notes of each kind.
        const int column = CurrentColumn();
        if (pattern)
            for (Button& b : *pattern)
                if (ButtonInSpan(b, lo, hi) && (type == -1 || b.m_ButtonType == type)) b.m_Channel = column;
        // The commands are just marked stale here, not regenerated.
        song->m_CommandsDirty = true;
    }
    // No history entry, but the song changed all the same.
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
    RebuildNoteModels();
}

void SongEditor::AddNote(int input, bool pressed, int64_t t) {
    Song* song = t_CurrentSong;
    Game* game = Game::Get();
    // Key releases are ignored, so one press records at most one note.
    if (!song || !game || !ChannelView() || !pressed || input < 0) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "add note");
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    // The input offset is turned from milliseconds into samples at 44100 per second, to be added
    // to t. With t = 44100 and an offset of 10 ms, that is 44100 + 441 samples, so the press
    // counts as 1.01 seconds.
    const int64_t offset = static_cast<int64_t>(static_cast<double>(game->InputOffsetWithBufferMs()) * 44.1);
    const double e = static_cast<double>(t + offset) / 44100.0;
    const double f = song->SecondsToPosition(e);
    const int column = CurrentColumn();
    const SampleHit hit = FindSampleAt(Position(static_cast<float>(f)), column);
    if (hit.found && hit.sample->m_Instrument) {
        Button note;
        note.m_Channel = column;
        note.m_ButtonType = input;
        note.m_ZigZagMagnitude = 2.0f;
        bool place = true;
        const Instrument& instrument = *hit.sample->m_Instrument;
        if (!instrument.m_KeySound) {
            // Without key sounds the note snaps to the editor grid: at denominator 4, position 2.3
            // becomes round(9.2) / 4 = 2.25. A denominator of zero or less counts as 1, which
            // avoids dividing by zero and snaps to whole positions.
            const double d = g_EditorGrid.denominator > 0 ? g_EditorGrid.denominator : 1;
            note.m_Position = Position(static_cast<float>(std::round(f * d) / d));
        } else {
            // With key sounds the note belongs on a slice. The closest one in time wins, provided
            // it is less than half a second from the press; otherwise no note is placed.
            double bestM = 0.0, bestGap = 0.5;
            place = false;
            for (const Position& s : instrument.m_Slices) {
                // Slices are relative to the sample's start. The comparison is made in seconds, so
                // the limit means the same at any tempo.
                const double m = song->PositionToSeconds(s.value + hit.sample->m_Position.value);
                if (std::fabs(m - e) < bestGap) {
                    bestGap = std::fabs(m - e);
                    bestM = m;
                    place = true;
                }
            }
            if (place) note.m_Position = Position(static_cast<float>(song->SecondsToPosition(bestM)));
        }
        if (place) {
            // The note lands where the song is playing, not at the cursor, so the snapshot has to
            // take in that position before the note is added.
            command->RecordBefore(note.m_Position);
            CurrentPattern(true)->push_back(note);
        }
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
    song->m_CommandsDirty = true;
}

void SongEditor::DeleteSelectedNotes() {
    Song* song = t_CurrentSong;
    if (!song || !ChannelView()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        auto command = std::make_unique<ButtonEditCommand>(this, "delete notes");
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        // The count is spoken at the end, so a delete that matched nothing is still reported, as 0
        // notes.
        int count = 0;
        if (std::vector<Button>* pattern = CurrentPattern())
            for (size_t i = pattern->size(); i-- > 0;)
                if (ButtonInSpan((*pattern)[i], lo, hi)) {
                    // Erasing from the back leaves the lower indices, which are still to come,
                    // unchanged.
                    pattern->erase(pattern->begin() + static_cast<std::ptrdiff_t>(i));
                    ++count;
                }
        command->RecordAfter();
        ExecuteCommand(std::move(command));
        SongNotesSay("deleted " + std::to_string(count) + " notes\n");
    }
    RegenerateAndRebuild("NOTES DISAPPEARING: deleete\n");
}

void SongEditor::PromptNoteHeight() {
    if (!ChannelView()) return;
    // The callback runs when the prompt is answered, so it captures the editor and not the song or
    // any notes, and the handler looks those up afresh.
    OpenPrompt("Note Height", [this](std::string text, bool confirmed) { OnNoteHeightEntered(text, confirmed); }, "");
}

void SongEditor::OnNoteHeightEntered(const std::string& text, bool confirmed) {
    float value = 0.0f;
    // The song is tested again because it may have gone while the prompt was open. A cancelled or
    // unreadable entry changes nothing and makes no command.
    if (!confirmed || !t_CurrentSong || !ParseSongEditorFloat(text, value)) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "set note height");
    // The setter makes the change and the rebuild but records no history; the command around it
    // does that. Calling the setter directly gives a change without an undo entry.
    SetSelectedNoteHeight(value);
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::SetSelectedNoteHeight(float height) {
    if (!t_CurrentSong) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // The walk takes no lock of its own, so the one above must cover it. The rebuild waits
        // until that lock is released.
        ForEachSelectedButton([height](Button& b) { b.m_Height = height; });
        t_CurrentSong->m_CommandsDirty = true;
    }
    RegenerateAndRebuild("NOTES DISAPPEARING: set selected note height\n", false);
}

void SongEditor::RemoveHolds() {
    if (!t_CurrentSong || !ChannelView()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "remove holds");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // Zero means no hold. A hold that began before the selection and runs into it keeps its
        // length.
        ForEachSelectedButton([](Button& b) { b.m_HoldDuration = Position(0.0f); });
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::MirrorNotes() {
    if (!t_CurrentSong || !ChannelView()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "mirror notes");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // Only the columns and the zig-zag directions have mirror images; the wide
        // note and the other kinds stay, so mirroring twice gives every note back.
        ForEachSelectedButton([](Button& b) {
            if (b.m_ButtonType >= 0 && b.m_ButtonType <= 3) {
                // 0 swaps with 3, and 1 with 2.
                b.m_ButtonType = 3 - b.m_ButtonType;
            } else if (b.m_ButtonType >= 5 && b.m_ButtonType <= 8) {
                // 5 swaps with 8, and 6 with 7, so a note changes to the other zig-zag line. The
                // offset changes sign with it: a 5 at offset 2 becomes an 8 at -2.
                b.m_ButtonType = 13 - b.m_ButtonType;
                b.m_ZigZagStartOffset = -b.m_ZigZagStartOffset;
            }
        });
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::ShiftNotes(bool left) {
    if (!t_CurrentSong || !ChannelView()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, left ? "shift notes left" : "shift notes right");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // Types 0 to 3 rotate through four columns. Left adds 3 instead of subtracting 1, so the
        // remainder can't go negative: 0 becomes 3 and 3 becomes 2. Active zig-zags slide by half
        // a unit instead, without wrapping, and other kinds stay put.
        ForEachSelectedButton([this, left](Button& b) {
            if (b.m_ButtonType >= 0 && b.m_ButtonType <= 3)
                b.m_ButtonType = (b.m_ButtonType + (left ? 3 : 1)) % 4;
            else if (IsActiveZigZag(b))
                b.m_ZigZagStartOffset += left ? -0.5f : 0.5f;
        });
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::ReverseZigZags() {
    if (!t_CurrentSong || !ChannelView() || ZigZagsLocked()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "reverse zig zags");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        // Just the cursor's column is reversed, even if several are selected, which is why this
        // doesn't use ForEachSelectedButton.
        const int column = CurrentColumn();
        if (std::vector<Button>* pattern = CurrentPattern())
            for (size_t i = pattern->size(); i-- > 0;) {
                Button& b = (*pattern)[i];
                if (!ButtonInSpan(b, lo, hi) || b.m_Channel != column) continue;
                // Indexed by note type: 5 and 6 trade places, as do 7 and 8. Unlike mirroring,
                // this keeps the note on its own zig-zag line and leaves its offset alone.
                static const int kReversed[9] = {0, 1, 2, 3, 4, 6, 5, 8, 7};
                if (b.m_ButtonType >= 5 && b.m_ButtonType <= 8) b.m_ButtonType = kReversed[b.m_ButtonType];
            }
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::PromptZigZagSize() {
    if (!ChannelView() || ZigZagsLocked()) return;
    std::ostringstream current;
    // A stream prints the size in short form, so 2.5 appears as "2.5", where std::to_string would
    // fill the field with trailing zeros.
    current << m_ZigZagSize;
    OpenPrompt("Zig Zag Size", [this](std::string text, bool confirmed) { OnZigZagSizeEntered(text, confirmed); },
               current.str());
}

void SongEditor::OnZigZagSizeEntered(const std::string& text, bool confirmed) {
    float value = 0.0f;
    // Sizes below 1 are refused. The lock is checked again because autogeneration may have been
    // switched on while the prompt was open, and it comes last so that cancelling stays silent.
    if (!confirmed || !t_CurrentSong || !ParseSongEditorFloat(text, value) || !(value >= 1.0f) || ZigZagsLocked()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "set zig zag size");
    // Stored even if no zig-zag is selected, so the entry also sets the size EditNote gives to new
    // ones.
    m_ZigZagSize = value;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const int column = CurrentColumn();
        ForEachSelectedButton([this, column, value](Button& b) {
            if (!IsActiveZigZag(b) || b.m_Channel != column) return;
            b.m_ZigZagMagnitude = std::max(1.0f, value);
            m_ZigZagSize = b.m_ZigZagMagnitude;
        });
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::AdjustZigZagSize(bool decrease) {
    if (!t_CurrentSong || !ChannelView() || ZigZagsLocked()) return;
    const float step = decrease ? -0.5f : 0.5f;
    auto command = std::make_unique<ButtonEditCommand>(this, decrease ? "decrease zig zag size" : "increase zig zag size");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        std::vector<Button>* pattern = CurrentPattern();
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        const int cLo = FirstSelectedColumn(), cHi = LastSelectedColumn();
        const float cursor = g_EditorCursor.value;
        auto inColumns = [cLo, cHi](const Button& b) { return b.m_Channel >= cLo && b.m_Channel <= cHi; };
        // The affected notes are gathered first and changed later, because the snapshot must be
        // widened to reach the earliest of them before any size changes. Without a pattern the
        // list stays empty and the loops below do nothing.
        std::vector<size_t> affected;
        if (pattern) {
            // With no range selected, a zig-zag starting exactly at the cursor takes precedence
            // over one merely passing through it.
            bool startsHere = false;
            if (lo == hi)
                for (const Button& b : *pattern)
                    if (IsActiveZigZag(b) && inColumns(b) && b.m_Position.value == cursor) startsHere = true;
            for (size_t i = 0; i < pattern->size(); ++i) {
                const Button& b = (*pattern)[i];
                if (!IsActiveZigZag(b)) continue;
                const float v = b.m_Position.value;
                // There are three cases: a range takes starts inside it, a cursor on a start takes
                // that start, and any other cursor takes holds that cover it. With one zig-zag
                // from 4 to 8 and another starting at 6, a cursor at 6 changes the second, and a
                // cursor at 5 the first.
                const bool hit = lo != hi      ? v >= lo && v <= hi
                                 : startsHere ? v == cursor
                                              : v <= cursor && cursor <= v + b.m_HoldDuration.value;
                if (hit && inColumns(b)) affected.push_back(i);
            }
        }
        // A zig-zag that starts before the span must be in the snapshot, or undo
        // would leave its new size.
        float earliest = lo;
        for (size_t i : affected) earliest = std::min(earliest, (*pattern)[i].m_Position.value);
        if (earliest < lo) command->RecordBefore(Position(earliest), Position(hi));
        for (size_t i : affected) {
            Button& b = (*pattern)[i];
            // The size never drops below 1, so decreasing 1 gives 1 again. The last note changed
            // also sets the size for new zig-zags.
            b.m_ZigZagMagnitude = std::max(1.0f, b.m_ZigZagMagnitude + step);
            m_ZigZagSize = b.m_ZigZagMagnitude;
        }
        t_CurrentSong->m_CommandsDirty = true;
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::ToggleZigZagStart() {
    if (!t_CurrentSong || !ChannelView() || ZigZagsLocked()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "toggle zig zag start");
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        // The selected columns apply but the span doesn't: a zig-zag must start exactly at the
        // cursor to be toggled.
        const int cLo = FirstSelectedColumn(), cHi = LastSelectedColumn();
        if (std::vector<Button>* pattern = CurrentPattern())
            for (Button& b : *pattern)
                if (b.m_Channel >= cLo && b.m_Channel <= cHi && b.m_Position.value == g_EditorCursor.value &&
                    IsActiveZigZag(b))
                    b.m_StartOfZigZag = !b.m_StartOfZigZag;
    }
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::ToggleZigZagAutogen() {
    Song* song = t_CurrentSong;
    if (!song || !song->m_SongData || !ChannelView()) return;
    auto command = std::make_unique<ButtonEditCommand>(this, "toggle zig zag autogen");
    // The switch belongs to the song as a whole, not to the selection, so the snapshot runs from
    // the beginning to a position far beyond the usual span.
    command->RecordBefore(Position(0.0f), Position(10000000.0f));
    SongData& data = *song->m_SongData;
    data.m_ZigZagAutogen = !data.m_ZigZagAutogen;
    GetNarratedChannel() << (data.m_ZigZagAutogen ? "zig zag autogen enabled\n" : "zig zag autogen disabled\n");
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::ToggleActiveZigZags() {
    if (!ChannelView()) return;
    // Steps through 0, 1, 2, 3 and back to 0. The value is the pair of flags that IsActiveZigZag
    // tests, so "ZZ 0" means types 5 and 6, and "ZZ 1" types 7 and 8. The names must stay in this
    // order.
    const int next = (ActiveZigZags.load() + 1) % 4;
    ActiveZigZags = next;
    static const char* const kNames[4] = {"NONE", "ZZ 0", "ZZ 1", "BOTH"};
    GetNarratedChannel() << kNames[next];
}
