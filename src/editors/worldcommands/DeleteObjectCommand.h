#pragma once
#include <memory>
#include <vector>

#include "editors/worldcommands/WorldEditorCommand.h"

class WorldObject;

// "delete object": the selected objects leave the world list; undo puts the
// very same objects back at their indices.
class DeleteObjectCommand : public WorldEditorCommand {
public:
    explicit DeleteObjectCommand(WorldEditor* editor, const std::string& name = "delete object");

    void Do() override;
    // Shared with RemoveDoublesCommand.
    void Undo() override;

    struct Removed {
        std::shared_ptr<WorldObject> object;
        int index = 0;
    };
    // Highest index first, as removed.
    std::vector<Removed> m_Removed;

protected:
    // Nothing stays selected after a removal.
    void ClearSelection();
};
