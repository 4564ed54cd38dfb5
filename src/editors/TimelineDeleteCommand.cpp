/*
 * Deletes the timeline nodes between cursor and anchor on the selected columns as an undoable
 * edit. The constructor saves the span and play position and makes one empty holder for each
 * timeline; Do moves nodes into the holders, and Undo appends them back and sorts again. Both
 * match holders to timelines by index under the timelines mutex, and release it before telling the
 * editor which timelines changed.
 */
#include "editors/TimelineDeleteCommand.h"

#include <algorithm>

#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "song/EditableTimelineBase.h"
#include "ui/Narrator.h"

using TimelineList = ProtectedObjectAccess<std::vector<EditableTimelineBase*>>;

TimelineDeleteCommand::TimelineDeleteCommand(Editor* editor, const std::string& name) : m_Editor(editor) {
    TimelineList list(editor->m_TimelinesMutex, editor->m_ParameterTimelines);
    m_Name = name;
    if (Game* game = Game::Get()) m_SongPosition = game->m_SongSamplePosition.load();
    m_Cursor = g_EditorCursor;
    m_Anchor = g_EditorAnchor;
    for (EditableTimelineBase* timeline : *list) m_Removed.push_back(timeline->NewEmpty());
    m_Bits.assign(list->size(), false);
}

TimelineDeleteCommand::~TimelineDeleteCommand() = default;

void TimelineDeleteCommand::Do() {
    {
        TimelineList list(m_Editor->m_TimelinesMutex, m_Editor->m_ParameterTimelines);
        if (Game* game = Game::Get()) game->m_SongSamplePosition.store(m_SongPosition);
        g_EditorCursor = m_Cursor;
        g_EditorAnchor = m_Anchor;
        const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
        const int first = m_Editor->FirstSelectedColumn(), last = m_Editor->LastSelectedColumn();
        const size_t n = std::min(list->size(), m_Removed.size());
        m_Bits.assign(list->size(), false);
        int count = 0;
        for (size_t t = 0; t < n; ++t) {
            // Do can run again after Undo, and nodes kept from the earlier run would otherwise be
            // put back twice.
            m_Removed[t]->Clear();
            if (static_cast<int>(t) < first || static_cast<int>(t) > last) continue;
            EditableTimelineBase* timeline = (*list)[t];
            for (size_t i = timeline->NodeCount(); i-- > 0;) {
                const TimelineNodeBase* node = timeline->GetNode(i);
                const float p = node->GetPosition().value;
                // Nodes exactly on either end of the span are deleted too.
                if (p < lo || p > hi) continue;
                // Stored before the erase, since node points into the timeline that is about to
                // lose it.
                m_Removed[t]->AppendNode(*node);
                timeline->EraseAt(i);
                m_Bits[t] = true;
                ++count;
            }
        }
        Narrator::Get().Narrate("deleted " + std::to_string(count) + " nodes.\n", false, true, false);
    }
    m_Editor->OnTimelinesEdited(m_Bits);
}

void TimelineDeleteCommand::Undo() {
    {
        TimelineList list(m_Editor->m_TimelinesMutex, m_Editor->m_ParameterTimelines);
        const size_t n = std::min(list->size(), m_Removed.size());
        for (size_t t = 0; t < n; ++t) {
            if (m_Removed[t]->IsEmpty()) continue;
            (*list)[t]->AppendNodesFrom(*m_Removed[t]);
            (*list)[t]->SortByPosition();
        }
    }
    m_Editor->OnTimelinesEdited(m_Bits);
}
