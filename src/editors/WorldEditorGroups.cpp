// Groups of world objects and the keyframe commands of the selected objects.
#include <algorithm>
#include <mutex>

#include "core/MessageChannel.h"
#include "core/ProtectedObjectAccess.h"
#include "editors/WorldEditor.h"
#include "editors/worldcommands/EditWorldObjectGroupCommand.h"
#include "editors/worldcommands/WorldEditorParameterEditCommand.h"
#include "world/WorldObject.h"
#include "world/WorldObjectGroup.h"

namespace {

using Selection = std::vector<std::weak_ptr<WorldObject>>;

}  // namespace

// Sorts larger groups first. The comparison is strict, as std::sort requires: groups of equal size
// are not ordered before each other.
bool CompareGroupsBySize(const std::shared_ptr<WorldObjectGroup>& a, const std::shared_ptr<WorldObjectGroup>& b) {
    return a->m_Members.size() > b->m_Members.size();
}

// Finds the first group that matches the selection as a whole, or null.
std::shared_ptr<WorldObjectGroup> WorldEditor::FindSelectedGroup() {
    // The timeline-list lock guards the groups and comes before the selection lock.
    std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
    ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
    for (const auto& group : m_Groups) {
        const auto& members = group->m_Members;
        // Equal size together with the containment test below makes the match exact: a selection
        // of A and B does not find the group A, B, C. Empty groups are passed over, as ungrouping
        // leaves them listed.
        if (members.empty() || members.size() != selection->size()) continue;
        const bool all = std::all_of(selection->begin(), selection->end(), [&](const auto& entry) {
            const auto object = entry.lock();
            return !object || std::find(members.begin(), members.end(), object) != members.end();
        });
        if (all) return group;
    }
    return nullptr;
}

// True when the whole group lies within the selection, which may hold more: A, B is selected by A,
// B, C, whereas FindSelectedGroup wants an exact match. It locks the selection, so a caller that
// also needs m_TimelinesMutex must already hold it.
bool WorldEditor::IsGroupSelected(const WorldObjectGroup& group) {
    if (group.m_Members.empty()) return false;
    ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
    if (group.m_Members.size() > selection->size()) return false;
    return std::all_of(group.m_Members.begin(), group.m_Members.end(),
                       [this](const auto& member) { return IsObjectSelected(member.get()); });
}

void WorldEditor::GroupSelected() {
    {
        // This scope must end before FindSelectedGroup, which takes the timeline-list lock first.
        // Holding the selection lock across that call would reverse the lock order and could
        // deadlock.
        ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
        if (selection->size() < 2) {
            GetNarratedChannel() << "select more than one object\n";
            return;
        }
    }
    if (FindSelectedGroup()) {
        GetNarratedChannel() << "the selected objects are already grouped\n";
        return;
    }
    auto group = std::make_shared<WorldObjectGroup>();
    {
        std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
        // Listed while still empty, and it stays listed from then on; the command deals with the
        // group's members.
        m_Groups.push_back(group);
    }
    // The command must be created before the selection joins, so that it starts from the empty
    // group. The members after the join are then put in m_After.
    auto command = std::make_unique<EditWorldObjectGroupCommand>(this, "group selected objects", group);
    JoinSelectionTo(*group);
    command->m_After.m_Members = group->m_Members;
    ExecuteCommand(std::move(command));
    GetNarratedChannel() << "grouped\n";
    CloseBarMenus();
}

// Extends the one group that lies wholly in the selection. With groups A, B and C, D, selecting A,
// B, E adds E to the first, while selecting A, B, C, D fits both and is refused.
void WorldEditor::AddSelectedToGroup() {
    // Two groups with the same members would both count as selected and make the choice ambiguous,
    // so duplicates go first.
    RemoveDuplicateGroups();
    if (FindSelectedGroup()) {
        GetNarratedChannel() << "the selected objects are already grouped\n";
        return;
    }
    std::vector<std::shared_ptr<WorldObjectGroup>> selected;
    {
        std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
        // IsGroupSelected locks the selection while the timeline-list lock is held, which is the
        // required order.
        for (const auto& group : m_Groups)
            if (IsGroupSelected(*group)) selected.push_back(group);
    }
    if (selected.size() != 1) {
        GetNarratedChannel() << (selected.empty() ? "no group selected\n" : "more than one possible group selected\n");
        return;
    }
    WorldObjectGroup& group = *selected.front();
    // As in GroupSelected, the command comes before the change and m_After is filled once the
    // change is made.
    auto command = std::make_unique<EditWorldObjectGroupCommand>(this, "append to group", selected.front());
    JoinSelectionTo(group);
    command->m_After.m_Members = group.m_Members;
    ExecuteCommand(std::move(command));
    GetNarratedChannel() << "added\n";
    CloseBarMenus();
}

// Works on an exact match only: a group selected together with further objects is not found, and
// nothing changes.
void WorldEditor::UngroupSelected() {
    const std::shared_ptr<WorldObjectGroup> group = FindSelectedGroup();
    if (!group) {
        GetNarratedChannel() << "no group selected\n";
        return;
    }
    auto command = std::make_unique<EditWorldObjectGroupCommand>(this, "ungroup selected objects", group);
    {
        std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
        // The emptied group stays listed: undo fills it again.
        group->RemoveAllObjects();
    }
    // The members are gone by now, so this records an empty list as the state after the command.
    command->m_After.m_Members = group->m_Members;
    ExecuteCommand(std::move(command));
    GetNarratedChannel() << "ungrouped\n";
    CloseBarMenus();
}

// Takes the two locks in the usual order, groups before selection. Selected objects already in the
// group are passed to AddObject as well, and entries whose object is gone are skipped.
void WorldEditor::JoinSelectionTo(WorldObjectGroup& group) {
    std::lock_guard<std::recursive_mutex> groups(m_TimelinesMutex);
    ProtectedObjectAccess<Selection> selection(m_SelectionMutex, m_Selection);
    for (const auto& entry : *selection)
        if (const auto object = entry.lock()) group.AddObject(object);
}

void WorldEditor::InsertKeyframe() { WriteKeyframes("insert keyframe", true); }

void WorldEditor::InsertPositionKeyframe() { WriteKeyframes("insert position keyframe", false); }

// Keys the current transform of the selected objects at the cursor. The command is created first,
// so its snapshot precedes the new keys, and the objects come from that snapshot, so what is
// changed is what it covers.
void WorldEditor::WriteKeyframes(const char* name, bool orientation) {
    CloseBarMenus();
    auto command = std::make_unique<WorldEditorParameterEditCommand>(this, name);
    const auto objects = command->m_Snapshot.LiveObjects();
    // Nothing selected: nothing to key, nothing filed.
    if (objects.empty()) return;
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (const auto& object : objects) {
            object->m_PositionTimeline.m_Timeline.SetValue(g_EditorCursor, object->m_Transform.position, 0);
            // The rotation is keyed as Euler angles in degrees: a quarter turn, about 1.5708
            // radians, is stored as 90.
            if (orientation)
                object->m_EulerOrientationTimeline.m_Timeline.SetValue(
                    g_EditorCursor, math::QuatToEulerXYZ(object->m_Transform.rotation) * math::kDegreesPerRadian, 0);
        }
    }
    ExecuteCommand(std::move(command));
}

// Removes the keys between cursor and anchor, both ends included, after the command has taken its
// snapshot.
void WorldEditor::DeleteSelectedKeyframes() {
    CloseBarMenus();
    auto command = std::make_unique<WorldEditorParameterEditCommand>(this, "delete keyframes");
    const auto objects = command->m_Snapshot.LiveObjects();
    if (objects.empty()) return;
    // Either end may come first: cursor 8 with anchor 12 and the reverse both clear 8 to 12. When
    // they coincide, just the keys exactly there go.
    const float lo = std::min(g_EditorCursor.value, g_EditorAnchor.value);
    const float hi = std::max(g_EditorCursor.value, g_EditorAnchor.value);
    auto inside = [lo, hi](const auto& node) { return node.m_Position.value >= lo && node.m_Position.value <= hi; };
    {
        std::unique_lock<std::recursive_mutex> lock = LockWorldObjects();
        for (const auto& object : objects) {
            // Only position and orientation keys are removed; the scale timeline is left alone.
            std::erase_if(object->m_PositionTimeline.m_Timeline.m_Nodes, inside);
            std::erase_if(object->m_EulerOrientationTimeline.m_Timeline.m_Nodes, inside);
        }
    }
    ExecuteCommand(std::move(command));
}
