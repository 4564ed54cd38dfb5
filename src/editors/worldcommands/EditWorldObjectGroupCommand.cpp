#include "editors/worldcommands/EditWorldObjectGroupCommand.h"

#include <mutex>

#include "editors/WorldEditor.h"
#include "world/WorldObject.h"

EditWorldObjectGroupCommand::EditWorldObjectGroupCommand(WorldEditor* editor, const std::string& name,
                                                         const std::shared_ptr<WorldObjectGroup>& group)
    : WorldEditorCommand(editor, name), m_Group(group) {
    if (group) m_Before.m_Members = group->m_Members;
}

void EditWorldObjectGroupCommand::Do() {
    RestoreSelection();
    Apply(m_Before, m_After);
}

void EditWorldObjectGroupCommand::Undo() {
    RestoreSelection();
    Apply(m_After, m_Before);
}

void EditWorldObjectGroupCommand::Apply(const WorldObjectGroup& remove, const WorldObjectGroup& add) {
    if (!m_Group) return;
    std::shared_ptr<WorldObjectGroup> group = m_Group->shared_from_this();
    // The groups are saved and read under the timeline-list lock.
    std::lock_guard<std::recursive_mutex> lock(m_Editor->m_TimelinesMutex);
    // The add list's members leave too and join again in its order, so undo
    // and redo give the very member order of their moment.
    for (const auto& object : remove.m_Members) group->RemoveObject(object);
    for (const auto& object : add.m_Members) group->RemoveObject(object);
    for (const auto& object : add.m_Members) group->AddObject(object);
}
