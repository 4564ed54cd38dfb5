/*
 * Extends a parameter edit to the position and orientation keys of the objects selected when the
 * command was built. The constructor copies the keys in the span before the edit, the first Do
 * copies what the edit left, and later runs write one of the copies back through PutObjectKeys.
 * Building the command after the edit would make both copies the same.
 */
#include "editors/worldcommands/WorldEditorParameterEditCommand.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "editors/WorldEditor.h"
#include "song/EditableTimelineBase.h"
#include "world/WorldObject.h"

WorldEditorParameterEditCommand::WorldEditorParameterEditCommand(WorldEditor* editor, const std::string& name)
    : ParameterEditCommand(editor, name), m_WorldEditor(editor), m_Snapshot(editor) {
    // Cursor and anchor can stand in either order: 12 and 4 give the span 4 to 12, just as 4 and
    // 12 do.
    const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
    std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
    for (const auto& object : m_Snapshot.LiveObjects())
        for (EditableTimelineBase* timeline : std::initializer_list<EditableTimelineBase*>{
                 &object->m_PositionTimeline, &object->m_EulerOrientationTimeline}) {
            // The record shares ownership of the object, which keeps the raw pointer to its member
            // timeline valid. The second empty timeline is filled by the first Do.
            ObjectKeys keys{object, timeline, timeline->NewEmpty(), timeline->NewEmpty()};
            CopySpan(*timeline, *keys.before, lo, hi);
            m_ObjectKeys.push_back(std::move(keys));
        }
}

WorldEditorParameterEditCommand::~WorldEditorParameterEditCommand() = default;

void WorldEditorParameterEditCommand::Do() {
    RestoreSelection();
    ParameterEditCommand::Do();
    if (!m_ObjectKeysRecorded) {
        // The first run follows the edit: what it left is the after state.
        const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (ObjectKeys& keys : m_ObjectKeys) CopySpan(*keys.timeline, *keys.after, lo, hi);
        m_ObjectKeysRecorded = true;
        return;
    }
    PutObjectKeys(true);
}

void WorldEditorParameterEditCommand::Undo() {
    RestoreSelection();
    ParameterEditCommand::Undo();
    PutObjectKeys(false);
}

void WorldEditorParameterEditCommand::PutObjectKeys(bool after) {
    // The span is worked out anew here, so m_Cursor and m_Anchor must keep their values after
    // construction, or the copies would go back into a different span.
    const float lo = std::min(m_Cursor.value, m_Anchor.value), hi = std::max(m_Cursor.value, m_Anchor.value);
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (ObjectKeys& keys : m_ObjectKeys) PutSpan(*keys.timeline, after ? *keys.after : *keys.before, lo, hi);
    }
}
