/*
 * Turns the editor's weak selection into shared pointers and writes it back on demand. Both
 * directions use m_SelectionMutex, so the selected object and the list are read and replaced
 * together.
 */
#include "editors/worldcommands/WorldSelectionSnapshot.h"

#include "core/ProtectedObjectAccess.h"
#include "editors/WorldEditor.h"

WorldSelectionSnapshot::WorldSelectionSnapshot(WorldEditor* editor) : m_Editor(editor) {
    ProtectedObjectAccess<std::vector<std::weak_ptr<WorldObject>>> selection(editor->m_SelectionMutex,
                                                                             editor->m_Selection);
    m_SelectedObject = editor->m_SelectedObject.lock();
    m_Selection.reserve(selection->size());
    for (const auto& entry : *selection) m_Selection.push_back(entry.lock());
}

void WorldSelectionSnapshot::Restore() const {
    {
        ProtectedObjectAccess<std::vector<std::weak_ptr<WorldObject>>> selection(m_Editor->m_SelectionMutex,
                                                                                 m_Editor->m_Selection);
        m_Editor->m_SelectedObject = m_SelectedObject;
        // The editor's entries become weak again, so this list keeps no object alive; the snapshot
        // does.
        selection->assign(m_Selection.begin(), m_Selection.end());
    }
    // Called once the guarded scope has ended, with the selected object and the list both in
    // place.
    m_Editor->OnSelectionChanged();
}

std::vector<std::shared_ptr<WorldObject>> WorldSelectionSnapshot::LiveObjects() const {
    std::vector<std::shared_ptr<WorldObject>> live;
    for (const auto& object : m_Selection)
        if (object) live.push_back(object);
    return live;
}
