#pragma once
#include <memory>
#include <vector>

class WorldObject;

// Objects edited together. Group and members hold each other by shared pointer
// in both directions, linked and unlinked together; dissolving the group
// (RemoveAllObjects) breaks the cycle. Only ever used through a shared pointer.
class WorldObjectGroup : public std::enable_shared_from_this<WorldObjectGroup> {
public:
    static bool HasSameMembers(const WorldObjectGroup& a, const WorldObjectGroup& b);

    // Nothing when the object is already a member.
    void AddObject(const std::shared_ptr<WorldObject>& object);
    void RemoveObject(const std::shared_ptr<WorldObject>& object);
    void RemoveAllObjects();

    // No duplicates.
    std::vector<std::shared_ptr<WorldObject>> m_Members;
};
