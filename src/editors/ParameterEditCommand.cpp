/*
 * Undoes and redoes a parameter edit by swapping the nodes of one span in each recorded timeline.
 * The caller constructs the command, then changes the data, then runs it: the constructor copies
 * the span as it was, the first Do copies it as it has become, and later calls to Undo and Do put
 * one copy or the other back. The span comes from the cursor and anchor saved at construction, not
 * from where they are now. Snapshots match timelines by index.
 */
#include "editors/ParameterEditCommand.h"

#include <algorithm>

#include "core/Game.h"
#include "core/ProtectedObjectAccess.h"
#include "song/EditableTimelineBase.h"

namespace {

// Both ends count, so a node exactly on the cursor or anchor belongs to the span, even when the
// two coincide.
bool InsideSpan(float p, float lo, float hi) { return p >= lo && p <= hi; }

}  // namespace

ParameterEditCommand::ParameterEditCommand(Editor* editor, const std::string& name) : m_Editor(editor) {
    ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(editor->m_TimelinesMutex,
                                                                  editor->m_ParameterTimelines);
    m_Name = name;
    if (Game* game = Game::Get()) m_SongPosition = game->m_SongSamplePosition.load();
    m_Cursor = g_EditorCursor;
    m_Anchor = g_EditorAnchor;
    // Cursor and anchor may come in either order: cursor 8 and anchor 4 give the span 4 to 8.
    const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
    m_Before.reserve(list->size());
    m_After.reserve(list->size());
    for (EditableTimelineBase* timeline : *list) {
        m_Before.push_back(timeline->NewEmpty());
        // Stays empty until the first Do, but keeps m_After the same length as m_Before.
        m_After.push_back(timeline->NewEmpty());
        CopySpan(*timeline, *m_Before.back(), lo, hi);
    }
}

ParameterEditCommand::~ParameterEditCommand() = default;

// The first run changes no nodes, because the caller has already edited them; it only records the
// result.
void ParameterEditCommand::Do() {
    if (!m_FirstRun) {
        Reapply(m_After);
        return;
    }
    m_FirstRun = false;
    TimelineEditBits bits;
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_Editor->m_TimelinesMutex,
                                                                      m_Editor->m_ParameterTimelines);
        if (Game* game = Game::Get()) game->m_SongSamplePosition.store(m_SongPosition);
        g_EditorCursor = m_Cursor;
        g_EditorAnchor = m_Anchor;
        const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
        // Only the timelines recorded at construction: a longer list keeps its extra ones out.
        const size_t n = std::min(list->size(), m_After.size());
        bits.assign(list->size(), false);
        for (size_t t = 0; t < n; ++t) {
            m_After[t]->Clear();
            CopySpan(*(*list)[t], *m_After[t], lo, hi);
            bits[t] = true;
        }
    }
    // Called after the scope above has ended, so the timeline list is no longer held during the
    // notification.
    m_Editor->OnTimelinesEdited(bits);
}

void ParameterEditCommand::Undo() { Reapply(m_Before); }

// Cursor, anchor and song position go back too, so undo and redo both return to the place of the
// edit. Timelines beyond the recorded ones keep a false bit.
void ParameterEditCommand::Reapply(const std::vector<std::unique_ptr<EditableTimelineBase>>& nodes) {
    TimelineEditBits bits;
    {
        ProtectedObjectAccess<std::vector<EditableTimelineBase*>> list(m_Editor->m_TimelinesMutex,
                                                                      m_Editor->m_ParameterTimelines);
        if (Game* game = Game::Get()) game->m_SongSamplePosition.store(m_SongPosition);
        g_EditorCursor = m_Cursor;
        g_EditorAnchor = m_Anchor;
        const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
        const size_t n = std::min(list->size(), nodes.size());
        bits.assign(list->size(), false);
        for (size_t t = 0; t < n; ++t) {
            PutSpan(*(*list)[t], *nodes[t], lo, hi);
            bits[t] = true;
        }
    }
    m_Editor->OnTimelinesEdited(bits);
}

// Appends in source order, so an empty `into` ends up ordered like the source.
void ParameterEditCommand::CopySpan(EditableTimelineBase& from, EditableTimelineBase& into, float lo, float hi) {
    for (size_t i = 0; i < from.NodeCount(); ++i) {
        const TimelineNodeBase* node = from.GetNode(i);
        if (InsideSpan(node->GetPosition().value, lo, hi)) into.AppendNode(*node);
    }
}

void ParameterEditCommand::PutSpan(EditableTimelineBase& timeline, EditableTimelineBase& nodes, float lo, float hi) {
    // Runs backwards so that erasing does not shift the indices still to visit, and erases before
    // inserting so that new nodes survive. With span 4 to 8, nodes at 2, 4, 6, 9 lose 6 and then 4
    // before the snapshot's nodes go in.
    for (size_t i = timeline.NodeCount(); i-- > 0;)
        if (InsideSpan(timeline.GetNode(i)->GetPosition().value, lo, hi)) timeline.EraseAt(i);
    for (size_t i = 0; i < nodes.NodeCount(); ++i) timeline.InsertNode(*nodes.GetNode(i));
}

size_t ParameterEditCommand::HeldNodeCount() const {
    size_t n = 0;
    for (const auto& t : m_Before) n += t->NodeCount();
    for (const auto& t : m_After) n += t->NodeCount();
    return n;
}
