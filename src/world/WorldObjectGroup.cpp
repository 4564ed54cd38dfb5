/*
 * Links and unlinks objects and their group on both sides, and compares two groups by the objects
 * they hold.
 */
#include "world/WorldObjectGroup.h"

#include <algorithm>

#include "world/WorldObject.h"

// Compares the sorted raw pointers, so the order in which members were added does not matter.
bool WorldObjectGroup::HasSameMembers(const WorldObjectGroup& a, const WorldObjectGroup& b) {
    if (a.m_Members.size() != b.m_Members.size()) return false;
    std::vector<WorldObject*> left;
    std::vector<WorldObject*> right;
    for (const auto& member : a.m_Members) left.push_back(member.get());
    for (const auto& member : b.m_Members) right.push_back(member.get());
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

void WorldObjectGroup::AddObject(const std::shared_ptr<WorldObject>& object) {
    // Taken before any change: if no shared pointer owns the group this throws, and no half-made
    // link is left behind.
    std::shared_ptr<WorldObjectGroup> self = shared_from_this();
    if (!object || std::find(m_Members.begin(), m_Members.end(), object) != m_Members.end()) return;
    m_Members.push_back(object);
    object->m_Groups.push_back(self);
}

void WorldObjectGroup::RemoveObject(const std::shared_ptr<WorldObject>& object) {
    // Held here: dropping the member's link may drop the group's last owner.
    std::shared_ptr<WorldObjectGroup> self = shared_from_this();
    if (!object) return;
    // A copy of the pointer: the argument may be the very entry erased below.
    std::shared_ptr<WorldObject> member = object;
    m_Members.erase(std::remove(m_Members.begin(), m_Members.end(), member), m_Members.end());
    auto& groups = member->m_Groups;
    // Removing an object that is not a member finds nothing in either list and changes neither.
    groups.erase(std::remove(groups.begin(), groups.end(), self), groups.end());
}

void WorldObjectGroup::RemoveAllObjects() {
    // The loop reads m_Members again after the last link is gone, so the group must outlive it.
    std::shared_ptr<WorldObjectGroup> self = shared_from_this();
    while (!m_Members.empty()) RemoveObject(m_Members.back());
}
