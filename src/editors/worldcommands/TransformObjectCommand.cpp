/*
 * Moves the selected objects between two lists of poses. The constructor runs after the gizmo move
 * and takes the current transform as the after pose and the committed one as the before pose; Do
 * and Undo hand one list to Apply.
 */
#include "editors/worldcommands/TransformObjectCommand.h"

#include <mutex>

#include "core/Game.h"
#include "editors/Manipulator.h"
#include "editors/WorldEditor.h"
#include "world/WorldObject.h"
#include "world/WorldObjectType.h"

TransformObjectCommand::TransformObjectCommand(WorldEditor* editor, const std::string& name)
    : WorldEditorCommand(editor, name) {
    for (const auto& object : m_Snapshot.LiveObjects()) {
        m_After.push_back(object->m_Transform);
        m_Before.push_back(object->m_CommittedTransform);
    }
}

void TransformObjectCommand::Do() {
    RestoreSelection();
    Apply(m_After);
}

void TransformObjectCommand::Undo() {
    RestoreSelection();
    Apply(m_Before);
}

void TransformObjectCommand::Apply(const std::vector<Transform>& poses) {
    // The snapshot holds its objects by shared pointer, so this gives the constructor's objects in
    // the same order and index k still pairs object and pose.
    const auto objects = m_Snapshot.LiveObjects();
    {
        // The render thread draws the poses under the world-object lock.
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (size_t k = 0; k < objects.size() && k < poses.size(); ++k) {
            WorldObject& object = *objects[k];
            object.SetTransform(poses[k]);
            // Starting from the type's own sphere keeps the position from being added again on
            // every undo and redo.
            if (object.m_Type) object.m_BoundingSphere = object.m_Type->m_BoundingSphere;
            object.m_BoundingSphere.centre += object.m_Transform.position;
            // The next transform command takes this as its before pose.
            object.m_CommittedTransform = object.m_Transform;
        }
    }
    if (const auto selected = m_Editor->GetSelectedObject())
        m_Editor->m_Manipulator->SetDrawPosition(selected->m_Transform.position);
}
