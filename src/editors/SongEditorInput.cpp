// The song editor's hooks into the editor framework, its own keys and clicks,
// and the lookups and refresh chain its edits share.
#include <SFML/Window/Keyboard.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/Instrument.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "editors/SongEditor.h"
#include "editors/TrackEditor.h"
#include "editors/WorldEditor.h"
#include "library/SongData.h"
#include "race/Car.h"
#include "render/NoteModels.h"
#include "song/EditableTimelineBase.h"
#include "song/Song.h"
#include "song/Track.h"
#include "ui/Menu.h"
#include "ui/Narrator.h"

namespace {

void SongInputSay(const std::string& text) { Narrator::Get().Narrate(text, false, true, false); }

int SongEditorDifficulty(const Game* game) {
    // The level is clamped because the result indexes the per-difficulty arrays in Activate and
    // picks the pattern in CurrentPattern. A level below zero gives 0, one past the end gives the
    // last difficulty, and without a game the answer is 0.
    return game ? std::clamp<int>(RelaxedLoad(game->m_PlayerCars[0].m_RigLevel), 0, Track::kDifficultyCount - 1) : 0;
}

}  // namespace

// ---- Hooks ----

void SongEditor::Activate() {
    // The base editor is activated first, then the song menus become available. Each menu pointer
    // may still be empty, hence the test before the store.
    Editor::Activate();
    for (auto* menu : {&m_TrackInfoMenu, &m_EditMenu, &m_NotesMenu, &m_InstrumentsMenu, &m_SlicesMenu})
        if (*menu) RelaxedStore((*menu)->m_EntryAvailable, true);
    Game* game = Game::Get();
    {
        // The timeline list is filled while access to it is held. The inner scope ends that access
        // before RebuildParameterLabels runs.
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_TimelinesMutex, m_ParameterTimelines);
        SongData* data = game ? game->CurrentSongData() : nullptr;
        Track* track = game ? game->m_Track.get() : nullptr;
        // The per-difficulty timelines are chosen once, for the level in force at this call. A
        // later change of level does not move these pointers by itself.
        const int d = SongEditorDifficulty(game);
        if (data && track) {
            // The order matters: OnTimelinesEdited tests its bits by these indices, so entries 0
            // to 2 must stay the tempo timelines and 4 the cylinder. The list holds plain pointers
            // into the song data and the track and does not own them, so it must not be used after
            // either is gone.
            EditableTimelineBase* values[16] = {&data->m_BPMChanges,       &data->m_GameSpeedChanges,
                                                &data->m_Pauses,           &data->m_Stretch,
                                                &track->m_Cylinder,        &track->m_LeftWallPosition,
                                                &track->m_TrackMiddle[d],  &track->m_RightWallPosition,
                                                &track->m_CameraXPosition, &track->m_CameraPitch,
                                                &track->m_CameraHeight,    &track->m_CameraYaw,
                                                &track->m_CameraRoll,      &track->m_CameraBarrelRoll[d],
                                                &track->m_LeftZZHeight[d], &track->m_RightZZHeight[d]};
            list->assign(values, values + 16);
        } else {
            // Without a song there is nothing to edit.
            list->clear();
        }
    }
    RebuildParameterLabels();
}

void SongEditor::Deactivate() {
    Editor::Deactivate();
    for (auto* menu : {&m_TrackInfoMenu, &m_EditMenu, &m_NotesMenu, &m_InstrumentsMenu, &m_SlicesMenu})
        if (*menu) RelaxedStore((*menu)->m_EntryAvailable, false);
}

void SongEditor::Update(int64_t songTime) {
    Editor::Update(songTime);
    Game* game = Game::Get();
    // Half the window width is the line right of which HandleEvents reads a click as one on the
    // instrument list. Recomputing it here keeps it right after a resize: at a width of 1920, x =
    // 961 is in the list and x = 960 is not.
    m_InstrumentListEdge = (game ? game->m_windowWidth.load() : 0) / 2;
}

void SongEditor::AnnounceSelectedInstrument() {
    Song* song = t_CurrentSong;
    const int selected = m_SelectedInstrument.load();
    // The selection can be -1 when the instrument list is empty, and can be stale after another
    // song is loaded, so it is checked against the current list before it is used as an index.
    if (!song || selected < 0 || selected >= static_cast<int>(song->m_InstrumentList.size())) return;
    SongInputSay(song->m_InstrumentList[static_cast<size_t>(selected)]->m_Name);
}

void SongEditor::HandleEvents(const std::vector<sf::Event>& events, bool shift, bool ctrl, bool alt, int64_t songTime) {
    // The base editor sees the whole batch first, so the cursor, mode and columns read below
    // already include what it did with these events.
    Editor::HandleEvents(events, shift, ctrl, alt, songTime);
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    using K = sf::Keyboard;
    for (const sf::Event& event : events) {
        if (event.type == sf::Event::MouseButtonPressed) {
            if (event.mouseButton.button != sf::Mouse::Left) continue;
            const int x = event.mouseButton.x, y = event.mouseButton.y;
            const float H = static_cast<float>(game ? game->m_windowHeight.load() : 0);
            // At least 1, because the click position is divided by this width further down.
            const int colW = std::max(1, m_ColumnWidth.load());
            if (x > m_InstrumentListEdge.load() && ChannelView()) {
                const int size = song ? static_cast<int>(song->m_InstrumentList.size()) : 0;
                // The list starts 2.5% of the window height from the top and each row takes 2%.
                // With a height of 1000, y = 90 gives (90 - 25) / 20 = 3.25, so row 3. A height of
                // zero skips the division and gives -1.
                int row = H > 0.0f ? static_cast<int>((static_cast<float>(y) - 0.025f * H) / (0.02f * H)) : -1;
                // A click outside the rows falls to the last instrument. With an empty list this
                // stores -1, which AnnounceSelectedInstrument ignores.
                if (row < 0 || row >= size) row = size - 1;
                m_SelectedInstrument = row;
                AnnounceSelectedInstrument();
            } else if (!(m_EditorMode.load() == 1 && x < 16 * colW)) {
                // The base editor already took clicks on the parameter columns.
                SetCursorFromScreenY(static_cast<float>(y), shift, songTime);
                // Setting the selected and the anchor column together collapses a column range to
                // one. With a width of 40, x = 130 selects column 3. A click past the sixteenth
                // column leaves the columns as they were.
                if (x < 16 * colW) {
                    const int mode = m_EditorMode.load();
                    m_SelectedColumn[mode] = x / colW;
                    m_AnchorColumn[mode] = x / colW;
                }
            }
            continue;
        }
        if (event.type != sf::Event::KeyPressed) continue;
        const int key = event.key.code;
        if (key == K::C && !alt && !ctrl && !shift) {
            if (!ChannelView() || !song) continue;
            // Plain C picks up the instrument of the sample under the cursor. The sample holds a
            // pointer, while the selection is an index, so the instrument is searched for in the
            // list and the selection stays put if it isn't there.
            const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
            if (!hit.found) continue;
            const auto& list = song->m_InstrumentList;
            const auto it = std::find(list.begin(), list.end(), hit.sample->m_Instrument);
            if (it == list.end()) continue;
            m_SelectedInstrument = static_cast<int>(it - list.begin());
            AnnounceSelectedInstrument();
        } else if (key == K::C && alt && !ctrl && !shift) {
            CopyTrackTypes();
        } else if (key == K::T && ctrl && !shift && !alt) {
            if (game && game->m_Track) {
                // The call gets a copy, so whatever it does with its argument, the shared cursor
                // stays where it is.
                Position at = g_EditorCursor;
                game->m_Track->CycleTrackTypeAt(at);
            }
        } else if (key == K::V && !ctrl) {
            const int size = song ? static_cast<int>(song->m_InstrumentList.size()) : 0;
            // Stepping wraps at both ends: with four instruments, 3 + 1 becomes 0 and 0 - 1
            // becomes 3.
            int next = m_SelectedInstrument.load() + (shift ? -1 : 1);
            if (next >= size) next = 0;
            if (next < 0) next = size - 1;
            m_SelectedInstrument = next;
            AnnounceSelectedInstrument();
        } else if (key == K::V && ctrl && shift) {
            if (ChannelView()) RampSampleVolumes();
        } else if (key == K::Z && ctrl && alt && !shift) {
            ToggleLimitZigZagConnectorLength();
        } else if ((key == K::Equal || key == K::Hyphen) && alt) {
            if (ChannelView()) AdjustSampleVolumes(key == K::Equal);
        }
    }
}

bool SongEditor::JumpToNode(bool forward, const Modifiers& modifiers) {
    // The base editor gets the first chance to jump. If it declines, the cursor steps between the
    // slices of the sample beneath it, and the call reports the key as handled even when there is
    // nowhere to go.
    if (Editor::JumpToNode(forward, modifiers)) return true;
    const SampleHit hit = FindSampleAt(g_EditorCursor, CurrentColumn());
    if (!hit.found || !hit.sample->m_Instrument) return true;
    const std::vector<Position>& s = hit.sample->m_Instrument->m_Slices;
    const size_t n = s.size();
    if (n < 2) return true;
    // Slices are stored relative to the start of their sample, so the cursor is brought into the
    // same terms before comparing, and the sample's start is added back when the cursor moves.
    const float r = Position(g_EditorCursor.value - Position(hit.sample->m_Position.value).value).value;
    const Position* target = nullptr;
    for (size_t i = 0; i + 1 < n; ++i) {
        // On a slice, the jump goes to its neighbour. Between two slices it goes to the nearer
        // edge in the chosen direction: with slices at 0, 1 and 2 and the cursor at 1.5, forward
        // gives 2 and backward gives 1.
        if (r == s[i].value) {
            if (forward) target = &s[i + 1];
            else if (i >= 1) target = &s[i - 1];
            break;
        }
        if (s[i].value < r && r < s[i + 1].value) {
            target = forward ? &s[i + 1] : &s[i];
            break;
        }
    }
    if (target) g_EditorCursor = Position(Position(hit.sample->m_Position.value).value + target->value);
    return true;
}

void SongEditor::AnnounceCursor() {
    std::string text;
    // A range is read out as its two ends. The parameter value is added just for a single position
    // in mode 1, where there is one value to speak of.
    if (g_EditorCursor.value != g_EditorAnchor.value) {
        text = g_EditorCursor.ToText() + " to " + g_EditorAnchor.ToText() + " ";
    } else {
        text = g_EditorCursor.ToText() + " ";
        if (m_EditorMode.load() == 1) text += ValueNarration() + " ";
    }
    SongInputSay(text + "\n");
}

void SongEditor::AnnounceColumns() {
    const int mode = m_EditorMode.load();
    const int selected = m_SelectedColumn[mode].load(), anchor = m_AnchorColumn[mode].load();
    std::string text;
    if (mode == 1) {
        if (anchor == selected) text = ParameterNarration();
        else text = "parameters " + std::to_string(anchor) + " to " + std::to_string(selected) + " ";
    } else {
        Game* game = Game::Get();
        if (anchor == selected) {
            text = "channel " + std::to_string(selected);
            // The column number doubles as the index of a mixer voice, so it is checked against
            // the voice count before the mute flag is read.
            if (game && selected >= 0 && selected < kMixerVoiceCount && game->m_Voices[selected].m_EditorMuted.load())
                text += " muted";
        } else {
            text = "channels " + std::to_string(anchor) + " to " + std::to_string(selected);
        }
        // For a range of channels this still looks at the selected column, so the instrument named
        // is the one under the cursor there.
        const SampleHit hit = FindSampleAt(g_EditorCursor, selected);
        if (hit.found && hit.sample->m_Instrument) text += " " + hit.sample->m_Instrument->m_Name;
    }
    SongInputSay(text + "\n");
}

void SongEditor::OnTimelinesEdited(const TimelineEditBits& bits) {
    // The bits follow the order of the list built in Activate. An index past the end of the set
    // counts as not edited.
    auto bit = [&bits](size_t i) { return i < bits.size() && bits[i]; };
    const bool tempo = bit(0) || bit(1) || bit(2);
    Game* game = Game::Get();
    // The tempo map is rebuilt before the track and the note models, since those steps work from
    // the song's timing.
    if (tempo && t_CurrentSong) t_CurrentSong->RebuildTempoMap();
    // Each rebuild runs for the timelines that affect it. A left wall edit (5) refreshes the track
    // but not the notes, a zig-zag height edit (14) does the reverse, and camera edits (8 to 13)
    // need neither.
    if (tempo || bit(4) || bit(5) || bit(7)) {
        if (game && game->m_WorldEditor) ++game->m_WorldEditor->m_PlacementGeneration;
        RefreshTrackIfNeeded();
    }
    if (tempo || bit(4) || bit(6) || bit(14) || bit(15)) RebuildNoteModels();
    if ((tempo || bit(4) || bit(6)) && game) game->BuildMagicLineModels(0);
}

// ---- Lookups ----

std::vector<Button>* SongEditor::CurrentPattern(bool create) {
    Song* song = t_CurrentSong;
    if (!song) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    auto& slot = song->GetPattern(SongEditorDifficulty(Game::Get()), 3, 0);
    if (!slot && create) slot = std::make_unique<Song::ButtonList>();
    return slot.get();
}

bool SongEditor::IsActiveZigZag(const Button& b) const {
    // The setting is a pair of flags: 1 stands for types 5 and 6, 2 for types 7 and 8. So 3
    // accepts both pairs and 0 accepts none.
    const int active = ActiveZigZags.load();
    return ((b.m_ButtonType == 5 || b.m_ButtonType == 6) && (active & 1)) ||
           ((b.m_ButtonType == 7 || b.m_ButtonType == 8) && (active & 2));
}

SongEditor::SampleHit SongEditor::FindSampleAt(const Position& p, int channel) const {
    SampleHit hit;
    Song* song = t_CurrentSong;
    if (!song) return hit;
    const auto& samples = song->m_InstrumentNotes;
    // The search runs from the end, so where samples on a channel overlap, the later one in the
    // list wins. Both ends count as inside: with samples over 4 to 8 and 8 to 12, position 8
    // matches both and the list order decides.
    for (size_t i = samples.size(); i-- > 0;) {
        InstrumentNote& note = *samples[i];
        if (note.m_Channel != channel) continue;
        const float S = Position(note.m_Position.value).value;
        if (!(S <= p.value)) continue;
        const float E = note.GetSoundingPosition().value;
        if (!(p.value <= E)) continue;
        hit.found = true;
        hit.sample = &note;
        hit.relative = Position(p.value - S);
        return hit;
    }
    return hit;
}

// Adapts a plain function and its argument to the overload below, which does the selecting.
void SongEditor::ForEachSelectedButton(void (*function)(Button&, void*), void* argument) {
    ForEachSelectedButton([function, argument](Button& b) { function(b, argument); });
}

// Visits the notes whose start lies in the selected span and columns, ends included; a hold
// reaching in from before the span doesn't count. It takes no lock over the walk, so the caller
// must hold g_SongCommandsMutex. The callback may change a note's fields but must not add notes,
// because its reference points into the vector.
void SongEditor::ForEachSelectedButton(const std::function<void(Button&)>& function) {
    std::vector<Button>* pattern = CurrentPattern();
    if (!pattern) return;
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    const int cLo = FirstSelectedColumn(), cHi = LastSelectedColumn();
    for (size_t i = pattern->size(); i-- > 0;) {
        Button& b = (*pattern)[i];
        if (b.m_Position.value >= lo && b.m_Position.value <= hi && b.m_Channel >= cLo && b.m_Channel <= cHi) function(b);
    }
}

void SongEditor::ForEachSelectedSample(void (*function)(InstrumentNote&, Position, void*), void* argument) {
    Song* song = t_CurrentSong;
    if (!song) return;
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    const int cLo = FirstSelectedColumn(), cHi = LastSelectedColumn();
    // A sample is selected by where it starts, not by how long it sounds. The callback must not
    // add or remove samples, since the list is being iterated.
    for (auto& note : song->m_InstrumentNotes)
        if (note->m_Channel >= cLo && note->m_Channel <= cHi && note->m_Position.value >= lo && note->m_Position.value <= hi)
            function(*note, note->m_Position, argument);
}

// ---- Refresh ----

void SongEditor::RebuildNoteModels() {
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    if (!game || !song) return;
    // At most two players are rebuilt. The transforms are placed last, once that player's models
    // have been built anew.
    for (int i = 0; i < game->m_NumPlayers && i < 2; ++i) {
        game->BuildHoldRibbons(i);
        CreateButton4Models(i);
        game->BuildZigZagModels(i);
        game->BuildMagicLineModels(i);
        if (game->m_Track) game->m_Track->PlaceNoteTransforms(i, *song);
    }
}

void SongEditor::RefreshTrackIfNeeded() {
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    if (!game || !song) return;
    // The song's end is noted before GenerateCommands and compared afterwards. The costly rebuild
    // of spline, vertices, generated track and world runs just when the end has moved. The spline
    // comes before the vertices, and the track before the world.
    const int64_t length = game->m_SongEndSample;
    GetDebugChannel() << "NOTES DISAPPEARING: refresh track if needed\n";
    song->GenerateCommands(true, false);
    if (game->m_SongEndSample != length && game->m_Track) {
        game->m_Track->RebuildSpline();
        game->m_Track->GenerateTrackVertices(song);
        if (game->m_TrackEditor) game->m_TrackEditor->AutogenerateTrack(song, false);
        if (game->m_WorldEditor) game->m_WorldEditor->AutopopulateWorld(song);
    }
    // This runs even if the length stayed the same. The play time is converted from audio samples
    // to track samples and then to a place along the track.
    if (game->m_Track)
        game->PlaceCourseComboSetPiece(
            song, game->m_Track->SampleToParam(song->AudioToTrackSamples(game->GetSongTimeSamples())), false);
}
