// The song editor's slices: by hand, live during playback, over a span, and
// from the onsets of the sample's sound.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/MessageChannel.h"
#include "editors/SliceEditCommand.h"
#include "editors/SongEditor.h"
#include "song/Song.h"
#include "ui/Narrator.h"

namespace {

void SlicesSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

bool SliceListHas(const std::vector<Position>& slices, float value) {
    return std::any_of(slices.begin(), slices.end(), [value](const Position& s) { return s.value == value; });
}

void SortSliceList(std::vector<Position>& slices) { std::stable_sort(slices.begin(), slices.end()); }

void SliceMarkSongChanged() {
    if (t_CurrentSong) t_CurrentSong->m_CommandsDirty = true;
}

// The grid's denominator as a float; a whole-beat grid has 1.
float SliceGridDenominator() { return static_cast<float>(std::max(1, g_EditorGrid.denominator)); }

}  // namespace

// Closes an edit whose command was built before the slices changed; RecordAfter must run before
// the command is handed over. With a trace, commands and note models are rebuilt at once; with
// null, the callers mark the song dirty themselves or leave it as it is.
void SongEditor::FinishSliceEdit(std::unique_ptr<SliceEditCommand> command, const char* trace) {
    command->RecordAfter();
    ExecuteCommand(std::move(command));
    if (!trace) return;
    GetDebugChannel() << trace;
    if (t_CurrentSong) t_CurrentSong->GenerateCommands(true, true);
    RebuildNoteModels();
    RefreshTrackIfNeeded();
}

void SongEditor::ToggleSlice(const Position& p, bool addOnly) {
    std::unique_ptr<SliceEditCommand> command;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const SampleHit hit = FindSampleAt(p, CurrentColumn());
        // No slice is toggled at the sample's own start, where relative is zero. Elsewhere
        // relative is the slice's value: a sample starting at 8 and a p of 9.5 give 1.5.
        if (!hit.found || hit.relative.value == 0.0f) return;
        Instrument* instrument = hit.sample->m_Instrument;
        if (!instrument || !instrument->m_KeySound) return;
        command = std::make_unique<SliceEditCommand>(this, *instrument, "toggle slice");
        auto& slices = instrument->m_Slices;
        const float o = hit.relative.value;
        auto it = std::find_if(slices.begin(), slices.end(), [o](const Position& s) { return s.value == o; });
        if (it == slices.end()) {
            slices.push_back(hit.relative);
            SortSliceList(slices);
            SlicesSay("added slice");
        } else if (!addOnly) {
            slices.erase(it);
            SlicesSay("removed slice");
        }
    }
    FinishSliceEdit(std::move(command), "NOTES DISAPPEARING: toggle slice\n");
}

void SongEditor::ToggleSliceAtPlayback(int64_t t) {
    Song* song = t_CurrentSong;
    Game* game = Game::Get();
    if (!song || !game) return;
    std::unique_lock<std::recursive_mutex> lock(g_SongCommandsMutex);
    // The input offset is added to the time as whole frames: with t at 88200 and u at 20 ms, 882
    // frames are added, and 89082 frames are 2.02 seconds.
    const double u = game->InputOffsetWithBufferMs();
    const double b =
        song->SecondsToPosition(static_cast<double>(t + static_cast<int64_t>(std::trunc(u / 1000.0 * 44100.0))) / 44100.0);
    const SampleHit hit = FindSampleAt(Position(static_cast<float>(b)), CurrentColumn());
    if (hit.found && hit.sample->m_Instrument && hit.sample->m_Instrument->m_KeySound) {
        const double d = SliceGridDenominator();
        // Rounds to the nearest grid line: with d of 4, a b of 9.6 gives 38 / 4 = 9.5. ToggleSlice
        // looks the sample up again at that position, so rounding onto the sample's start adds
        // nothing.
        const Position q(static_cast<float>(std::round(d * b) / d));
        // The mutex is recursive, so holding it would not block ToggleSlice, but the rebuild that
        // ends ToggleSlice would then run with the lock still held.
        lock.unlock();
        ToggleSlice(q, true);
    }
    song->m_CommandsDirty = true;
}

// Adds a slice at each grid step from the lower end of the span up to, but not including, the
// upper one, measured from the start of the sample under the cursor. A start of 8, a span of 8 to
// 9 and a step of 0.25 give 0, 0.25, 0.5 and 0.75; values already present are skipped.
void SongEditor::FillSlices() {
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    if (lo == hi) {
        GetScreenChannel() << "select a range to fill slices";
        SlicesSay("select a range to fill slices\n");
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    if (hit.found && hit.sample->m_Instrument) {
        Instrument& instrument = *hit.sample->m_Instrument;
        auto command = std::make_unique<SliceEditCommand>(this, instrument, "fill slices");
        const float start = hit.sample->m_Position.value;
        const float step = g_EditorGrid.value;
        Position p = std::min(g_EditorCursor, g_EditorAnchor);
        while (p.value < hi) {
            const Position r(p.value - start);
            if (!SliceListHas(instrument.m_Slices, r.value)) {
                instrument.m_Slices.push_back(r);
                SortSliceList(instrument.m_Slices);
            }
            const Position next(p.value + step);
            if (!(next.value > p.value)) break;  // a step too fine for the beat grid
            p = next;
        }
        FinishSliceEdit(std::move(command), nullptr);
    }
    SliceMarkSongChanged();
}

void SongEditor::DeleteSlices() {
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
        if (hit.found && hit.sample->m_Instrument) {
            Instrument& instrument = *hit.sample->m_Instrument;
            auto command = std::make_unique<SliceEditCommand>(this, instrument, "delete slices");
            const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
            const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
            const float start = hit.sample->m_Position.value;
            auto& slices = instrument.m_Slices;
            // Runs backward so that erasing shifts nothing still to be visited, and stops before
            // index 0, so the first slice stays. An empty list or a single slice skips the loop.
            for (size_t i = slices.size(); i-- > 1;) {
                // Slices count from the sample's start, the span in song beats. With start 8,
                // slices 0, 1, 2 and 3 and a span of 9 to 11, those at beats 9 and 10 go and the
                // one at 11 stays. Without a span, all but the first go.
                const float a = slices[i].value + start;
                if (lo == hi || (a != 0.0f && lo <= a && a < hi)) slices.erase(slices.begin() + static_cast<std::ptrdiff_t>(i));
            }
            FinishSliceEdit(std::move(command), nullptr);
        }
    }
    SliceMarkSongChanged();
}

void SongEditor::SnapSlices() {
    Song* song = t_CurrentSong;
    if (!song) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
        if (hit.found && hit.sample->m_Instrument) {
            Instrument& instrument = *hit.sample->m_Instrument;
            auto command = std::make_unique<SliceEditCommand>(this, instrument, "snap slices");
            const float d = SliceGridDenominator();
            const float start = hit.sample->m_Position.value;
            auto& slices = instrument.m_Slices;
            for (size_t i = slices.size(); i-- > 1;) {
                const float a = slices[i].value + start;
                // The grid is that of the song, not of the sample, so the nearest line is sought
                // from the absolute beat. e counts grid lines, and e / d is the beat.
                const float e = std::roundf(d * a);
                const float apart = static_cast<float>(song->PositionToSeconds(a)) -
                                    static_cast<float>(song->PositionToSeconds(e / d));
                // Only moves shorter than 20 ms are made. At 120 BPM, with d of 4 and start 8, a
                // slice at 1.26 is 5 ms from beat 9.25 and becomes 1.25; one at 1.3 is 25 ms off
                // and stays.
                if (std::fabs(apart) < 0.02f) slices[i] = Position(e / d - start);
            }
            FinishSliceEdit(std::move(command), nullptr);
        }
    }
    SliceMarkSongChanged();
}

void SongEditor::OnAutoSliceEntered(const std::string& text, bool confirmed, int mode) {
    if (!confirmed) return;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old ERANGE would reject a good number.
    errno = 0;
    const long n = std::strtol(begin, &end, 10);
    // Text that is no integer, or one beyond an int, keeps the last answer.
    if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
        SlicesSay("invalid value");
        return;
    }
    s_AutoSliceSensitivity = std::to_string(n);
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    if (!hit.found || !hit.sample->m_Instrument) return;
    auto command = std::make_unique<SliceEditCommand>(this, *hit.sample->m_Instrument, "auto slice");
    // The number is typed in tenths: 15 means a sensitivity of 1.5. FindSlices takes the same
    // recursive mutex again and records no undo itself; the command around it does that.
    FindSlices(mode, static_cast<float>(n) / 10.0f);
    FinishSliceEdit(std::move(command), nullptr);
}

void SongEditor::FindSlices(int mode, float sensitivity) {
    Song* song = t_CurrentSong;
    if (!song) return;
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    Instrument* instrument = hit.found ? hit.sample->m_Instrument : nullptr;
    if (!instrument) {
        GetNarratedChannel() << "there is no instrument under the cursor\n";
        return;
    }
    if (!instrument->m_KeySound) {
        GetNarratedChannel() << "instrument under cursor is not keysounded\n";
        return;
    }
    int count = 0;
    if (Sample* sample = instrument->m_Sample.get()) {
        sample->m_Transients.clear();
        if (mode == 0) {
            sample->DetectHits(sensitivity);
        } else {
            // Hits are sought in a filtered copy and only they are moved back, so the sample keeps
            // its sound.
            std::unique_ptr<Sample> filtered = Sample::HighPassCopy(*sample, 2000.0f);
            // The copy keeps the offset, so both modes' hits count from the same frame.
            filtered->m_OffsetFrames = sample->m_OffsetFrames;
            filtered->DetectHits(sensitivity);
            sample->m_Transients = std::move(filtered->m_Transients);
        }
        const float d = SliceGridDenominator();
        const float s = g_EditorGrid.value;
        const float start = hit.sample->m_Position.value;
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        const float startSeconds = static_cast<float>(song->PositionToSeconds(start));
        auto& slices = instrument->m_Slices;
        for (const int32_t u : sample->m_Transients) {
            // A hit at frame 22491 is 0.51 s into the sample. At a steady 120 BPM from beat 8 that
            // makes C 9.02 and D 1.02, which with d of 4 rounds to an E of 1.
            const float C = static_cast<float>(song->SecondsToPosition(startSeconds + static_cast<float>(u) / 44100.0f));
            float D = C - start;
            float E = std::roundf(D * d) / d;
            // On fine grids, a line more than a tenth of a step after the hit gives way to the one
            // before it. With d of 24, a step of 1/24 and D of 1.03, E is 25/24, about 0.012 late,
            // so it becomes 1.0. Setting D as well lets the hit pass the 20 ms check below.
            if (d >= 24.0f && E - D > 0.1f * s) D = E = E - s;
            if ((60.0f / song->GetBPMAt(C)) * std::fabs(E - D) > 0.02f) continue;
            // Neighbouring hits can land on one line: with d of 4, 0.99 and 1.01 both round to
            // 1.0, and the second is skipped.
            if (!slices.empty() && slices.back().value == E) continue;
            if (lo != hi && !(lo <= E + start && E + start < hi)) continue;
            slices.push_back(Position(E));
            ++count;
        }
        SortSliceList(slices);
    }
    GetNarratedChannel() << "found " + std::to_string(count) + " slices\n";
}
