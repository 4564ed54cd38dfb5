#pragma once
#include <memory>

#include "editors/worldcommands/WorldEditorCommand.h"
#include "world/WorldObjectGroup.h"

// A change of one group's members: grouping, appending or ungrouping.
class EditWorldObjectGroupCommand : public WorldEditorCommand {
public:
    // Copies the group's members as they are into the before list; the caller
    // changes the group and copies its members into m_After.
    EditWorldObjectGroupCommand(WorldEditor* editor, const std::string& name,
                                const std::shared_ptr<WorldObjectGroup>& group);

    void Do() override;
    void Undo() override;

    std::shared_ptr<WorldObjectGroup> m_Group;
    // Member lists only: these are never linked to the objects.
    WorldObjectGroup m_Before;
    WorldObjectGroup m_After;

private:
    // The remove list's members leave the group, then the add list's join it.
    void Apply(const WorldObjectGroup& remove, const WorldObjectGroup& add);
};
