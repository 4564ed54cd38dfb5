// The song editor's placed samples, instrument settings and channel mutes.
#include <algorithm>
#include <mutex>
#include <sstream>

#include "audio/Instrument.h"
#include "audio/MixerVoice.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/RelaxedAccess.h"
#include "editors/SliceEditCommand.h"
#include "editors/SongEditor.h"
#include "song/PlayableEnd.h"
#include "song/Song.h"
#include "ui/MenuBar.h"
#include "ui/Narrator.h"

std::atomic<bool> g_SampleDisplayDirty{false};

namespace {

void SamplesSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

std::string SamplesNumberText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Placed samples the editor changed are saved data, though no command records them.
void SamplesChanged() {
    if (Game* game = Game::Get()) RelaxedStore(game->m_UnsavedEditorChanges, true);
}

void SamplesCloseMenus() {
    if (Game* game = Game::Get())
        if (game->m_EditorMenuBar) game->m_EditorMenuBar->CloseMenus();
}

}  // namespace

// Stable, so samples that start together, such as two on different channels, keep their order in
// the list. The caller must hold g_SongCommandsMutex, as InsertSample does.
void SortPlacedSamples(Song& song) {
    std::stable_sort(song.m_InstrumentNotes.begin(), song.m_InstrumentNotes.end(),
                     [](const std::unique_ptr<InstrumentNote>& a, const std::unique_ptr<InstrumentNote>& b) {
                         return a->m_Position.value < b->m_Position.value;
                     });
}

void SongEditor::InsertSample(bool stop, float position) {
    Song* song = t_CurrentSong;
    Game* game = Game::Get();
    if (!song || !game) return;
    // Held until the list is sorted again: the overlay walks it under this lock.
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    // Read once, so that the range check and the later indexing use the same value even if the
    // selection changes in between.
    const int selected = m_SelectedInstrument.load();
    if (selected < 0 || selected >= static_cast<int>(song->m_InstrumentList.size())) return;
    // Exactly -1 stands for "at the cursor"; any other number is taken as the position itself.
    const Position p = position == -1.0f ? g_EditorCursor : Position(position);
    const int column = CurrentColumn();
    const SampleHit hit = FindSampleAt(p, column);
    // A relative of zero means that a sample already starts here. One that is merely sounding does
    // not block: with a start at 4 and p at 6, relative is 2 and the insert goes on.
    if (hit.found && hit.relative.value == 0.0f) {
        SamplesSay("there is already a sample there");
        return;
    }
    // A stop still needs a valid selection, because the range check above returns first.
    Instrument* instrument = stop ? game->m_StopInstrument.get() : song->m_InstrumentList[static_cast<size_t>(selected)];
    if (!instrument) return;
    auto note = std::make_unique<InstrumentNote>();
    note->m_Instrument = instrument;
    note->m_Channel = column;
    note->m_Position = p;
    note->m_Volume = 1.0f;
    song->m_InstrumentNotes.push_back(std::move(note));
    SortPlacedSamples(*song);
    const int64_t start = static_cast<int64_t>(static_cast<float>(44100.0 * song->PositionToSeconds(p.value)));
    // Counted in frames at 44100 per second: a start at 2 seconds is 88200, and an instrument of
    // 44100 frames ends at 132300. The song end moves out to that if it was earlier, and is not
    // pulled in.
    const int64_t end = start + instrument->FrameCount();
    // One that starts beyond the longest song is never played (see GenerateCommands).
    if (start <= kLongestSongSamples && game->m_SongEndSample.Load() < end)
        game->m_SongEndSample = PlayableEnd(end, "song end");
    SamplesSay("inserted. ");
    song->m_CommandsDirty = true;
    SamplesChanged();
}

// With a span, this removes the samples on the current column that start inside it; with cursor
// and anchor together, the one sample under the cursor. The list is edited under the lock, which
// the inner scope releases before the commands and note models are rebuilt.
void SongEditor::DeleteSelection() {
    Song* song = t_CurrentSong;
    if (!song) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
        const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
        const int column = CurrentColumn();
        auto& notes = song->m_InstrumentNotes;
        if (lo != hi) {
            // Walks backward so that erasing an entry does not shift those still to be visited.
            for (size_t i = notes.size(); i-- > 0;) {
                const InstrumentNote& n = *notes[i];
                // Both ends count, and only the start matters: for a span of 4 to 8, a sample at 8
                // goes, while one at 3.5 stays even if it sounds past 4.
                if (n.m_Channel == column && lo <= n.m_Position.value && n.m_Position.value <= hi)
                    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
            }
            SamplesSay("deleted all placed samples\n");
        } else {
            const SampleHit hit = FindSampleAt(g_EditorCursor, column);
            if (!hit.found) {
                SamplesSay("nothing deleted.  there is no sample under the cursor\n");
            } else {
                // Narrated before the erase, which destroys the note that hit.sample points to.
                SamplesSay(hit.sample->m_Instrument ? "deleted the placed sample " + hit.sample->m_Instrument->m_Name + "\n"
                                                    : std::string("deleted placed sample\n"));
                auto it = std::find_if(notes.begin(), notes.end(),
                                       [&hit](const std::unique_ptr<InstrumentNote>& n) { return n.get() == hit.sample; });
                if (it != notes.end()) notes.erase(it);
            }
        }
        SamplesChanged();
    }
    Logger::Get() << "NOTES DISAPPEARING: deleete\n";
    song->GenerateCommands(true, true);
    RebuildNoteModels();
}

// Sample and cursor move by the same grid step, so the cursor keeps its place within the sample
// and a repeated call can find it again: start 4, cursor 5 and step 0.25 give 4.25 and 5.25. The
// anchor joins the cursor, which ends any span.
void SongEditor::MoveSample(bool up) {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    if (!hit.found) {
        GetNarratedChannel() << "there is no instrument under the cursor\n";
        return;
    }
    const float step = up ? g_EditorGrid.value : -g_EditorGrid.value;
    hit.sample->m_Position = Position(hit.sample->m_Position.value + step);
    g_EditorCursor = Position(g_EditorCursor.value + step);
    g_EditorAnchor = g_EditorCursor;
    SamplesChanged();
    const std::string text = "moved to " + hit.sample->m_Position.ToText();
    if (up) SamplesSay(text);
    else GetNarratedChannel() << text + "\n";
}

void SongEditor::AdjustSampleOffset(int delta) {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    Sample* sample = hit.found && hit.sample->m_Instrument ? hit.sample->m_Instrument->m_Sample.get() : nullptr;
    if (!sample) {
        GetNarratedChannel() << "there is no instrument under the cursor\n";
        return;
    }
    g_SampleDisplayDirty = true;
    sample->m_MillisecondOffset += delta;
    // Worked out from the total in milliseconds instead of being added to, so rounding does not
    // build up. The cast cuts toward zero: 15 ms is 661.5 frames and gives 661.
    sample->m_OffsetFrames =
        static_cast<int32_t>(static_cast<float>(sample->m_MillisecondOffset) / 1000.0f * 44100.0f);
    SamplesChanged();
    GetNarratedChannel() << std::to_string(sample->m_MillisecondOffset) + "\n";
}

void SongEditor::ToggleInstrumentKeysounds() {
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    Instrument* instrument = hit.found ? hit.sample->m_Instrument : nullptr;
    if (!instrument) {
        GetNarratedChannel() << "there is no instrument under the cursor\n";
        return;
    }
    // Must be built before the flag flips and told RecordAfter once it has, so that it holds both
    // sides for undo.
    auto command = std::make_unique<SliceEditCommand>(this, *instrument, "toggle keysounds");
    instrument->m_KeySound = !instrument->m_KeySound;
    GetNarratedChannel() << std::string("keysound ") + (instrument->m_KeySound ? "1" : "0") + "\n";
    command->RecordAfter();
    ExecuteCommand(std::move(command));
}

void SongEditor::AdjustInstrumentVolume(bool up) {
    Song* song = t_CurrentSong;
    const int selected = m_SelectedInstrument.load();
    if (!song || selected < 0 || selected >= static_cast<int>(song->m_InstrumentList.size())) return;
    Instrument* instrument = song->m_InstrumentList[static_cast<size_t>(selected)];
    instrument->m_Volume += up ? 0.02f : -0.02f;
    SamplesChanged();
    GetNarratedChannel() << "Instrument volume set to: " + SamplesNumberText(instrument->m_Volume);
}

void SongEditor::AdjustSampleVolumes(bool up) {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    float step = up ? 0.05f : -0.05f;
    ForEachSelectedSample(
        [](InstrumentNote& note, Position, void* argument) {
            note.m_Volume += *static_cast<const float*>(argument);
            GetNarratedChannel() << "Song note volume set to: " + SamplesNumberText(note.m_Volume);
        },
        &step);
    SamplesChanged();
}

// Puts the selected samples' volumes on a straight line between the sample under the cursor and
// the one under the anchor. Either may come first, as both differences then change sign together.
void SongEditor::RampSampleVolumes() {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const int column = CurrentColumn();
    const SampleHit a = FindSampleAt(g_EditorCursor, column);
    const SampleHit b = FindSampleAt(g_EditorAnchor, column);
    // Without both ends, or with both at one start, there is no slope: nothing changes.
    if (!a.found || !b.found) return;
    // The end values are copied before the loop, because the callback rewrites volumes, possibly
    // those of the two end samples too.
    struct Ramp {
        float sA, sB, vA, vB;
    } ramp{g_EditorCursor.value - a.relative.value, g_EditorAnchor.value - b.relative.value, a.sample->m_Volume,
           b.sample->m_Volume};
    if (ramp.sA == ramp.sB) return;
    ForEachSelectedSample(
        [](InstrumentNote& note, Position p, void* argument) {
            // With starts 4 and 8 and volumes 1.0 and 0.5, a p of 6 gives (6 - 4) / (8 - 4) * (0.5
            // - 1.0) + 1.0 = 0.75.
            const Ramp& r = *static_cast<const Ramp*>(argument);
            note.m_Volume = (p.value - r.sA) / (r.sB - r.sA) * (r.vB - r.vA) + r.vA;
        },
        &ramp);
    SamplesChanged();
}

void SongEditor::MuteChannel() {
    Game* game = Game::Get();
    const int channel = CurrentColumn();
    if (game && channel >= 0 && channel < kMixerVoiceCount) {
        auto& flag = game->m_Voices[channel].m_EditorMuted;
        const bool muted = !flag.load();
        flag = muted;
        SamplesSay(muted ? "muted" : "unmuted");
    }
    SamplesCloseMenus();
}

// If this channel is on and the other fifteen are muted, all voices are unmuted; otherwise this
// channel is turned on and the others are muted. With column 3 itself muted, the first call turns
// it on and mutes the rest, and the next call unmutes all.
void SongEditor::MuteOtherChannels() {
    Game* game = Game::Get();
    const int c = CurrentColumn();
    if (game) {
        bool soloed = c >= 0 && c < 16 && !game->m_Voices[c].m_EditorMuted.load();
        for (int i = 0; i < 16 && soloed; ++i)
            if (i != c && !game->m_Voices[i].m_EditorMuted.load()) soloed = false;
        if (soloed) {
            for (auto& voice : game->m_Voices) voice.m_EditorMuted = false;
            SamplesSay("unmuted all");
        } else {
            SamplesSay("muted others");
            for (int i = 0; i < 16; ++i) game->m_Voices[i].m_EditorMuted = i != c;
        }
    }
    SamplesCloseMenus();
}
