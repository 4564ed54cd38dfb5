/*
 * Undoes and redoes a note edit by swapping whole beat ranges instead of replaying single changes.
 * The constructor or RecordBefore fixes the range and copies its buttons, the caller edits the
 * pattern, and RecordAfter copies the same range again. Do and Undo both go through Apply, which
 * puts one of the two copies back and then regenerates the song's commands and the note models.
 */
#include "editors/ButtonEditCommand.h"

#include <mutex>

#include "core/Game.h"
#include "core/MessageChannel.h"
#include "editors/SongEditor.h"
#include "library/SongData.h"
#include "song/Song.h"

namespace {

bool AutogenFlag() {
    SongData* data = t_CurrentSong ? t_CurrentSong->m_SongData : nullptr;
    return data && data->m_ZigZagAutogen;
}

}  // namespace

ButtonEditCommand::ButtonEditCommand(SongEditor* editor, const std::string& name) : m_Editor(editor) {
    m_Name = name;
    m_Column = editor ? editor->CurrentColumn() : 0;
    m_Cursor = g_EditorCursor;
    m_Anchor = g_EditorAnchor;
    if (Game* game = Game::Get()) m_SongPosition = game->GetSongTimeSamples();
    m_AutogenBefore = m_AutogenAfter = AutogenFlag();
    RecordBefore(g_EditorCursor, g_EditorAnchor);
}

void ButtonEditCommand::RecordBefore(const Position& a) { RecordBefore(a, a); }

// Must run before the pattern is edited. A second call replaces both the range and the earlier
// snapshot, including the one the constructor took.
void ButtonEditCommand::RecordBefore(const Position& a, const Position& b) {
    m_RangeStart = a;
    m_RangeEnd = b;
    if (m_RangeStart.value > m_RangeEnd.value) std::swap(m_RangeStart, m_RangeEnd);
    Snapshot(m_Before);
}

// Uses the range set earlier, so buttons the edit placed outside it are not recorded. Without this
// call m_After stays empty and Do just clears the range.
void ButtonEditCommand::RecordAfter() {
    Snapshot(m_After);
    m_AutogenAfter = AutogenFlag();
}

void ButtonEditCommand::Snapshot(std::vector<Button>& into) const {
    into.clear();
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    const std::vector<Button>* pattern = m_Editor ? m_Editor->CurrentPattern() : nullptr;
    if (!pattern) return;
    for (const Button& b : *pattern)
        if (b.m_Position.value >= m_RangeStart.value && b.m_Position.value <= m_RangeEnd.value) into.push_back(b);
}

void ButtonEditCommand::RemoveRange() {
    std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
    std::vector<Button>* pattern = m_Editor ? m_Editor->CurrentPattern() : nullptr;
    if (!pattern) return;
    // Walks backwards because an erase shifts the later elements, which have already been checked.
    for (size_t i = pattern->size(); i-- > 0;) {
        const float v = (*pattern)[i].m_Position.value;
        if (v >= m_RangeStart.value && v <= m_RangeEnd.value) pattern->erase(pattern->begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ButtonEditCommand::Apply(const std::vector<Button>& buttons, bool autogen, const char* trace) {
    Game* game = Game::Get();
    Song* song = t_CurrentSong;
    if (!song || !m_Editor) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_SongCommandsMutex);
        if (song->m_SongData) song->m_SongData->m_ZigZagAutogen = autogen;
        // Emptying the range first makes Apply repeatable: buttons already there are replaced, not
        // doubled. RemoveRange takes the mutex again, which works because it is recursive.
        RemoveRange();
        if (std::vector<Button>* pattern = m_Editor->CurrentPattern(!buttons.empty()))
            pattern->insert(pattern->end(), buttons.begin(), buttons.end());
    }
    const int mode = m_Editor->m_EditorMode.load();
    m_Editor->m_SelectedColumn[mode] = m_Column;
    g_EditorCursor = m_Cursor;
    g_EditorAnchor = m_Anchor;
    if (game) game->SeekSong(m_SongPosition);
    GetDebugChannel() << trace;
    song->GenerateCommands(true, true);
    m_Editor->RebuildNoteModels();
}

void ButtonEditCommand::Do() { Apply(m_After, m_AutogenAfter, "NOTES DISAPPEARING: button edit command\n"); }

void ButtonEditCommand::Undo() { Apply(m_Before, m_AutogenBefore, "NOTES DISAPPEARING: button edit commadn undo\n"); }
