#pragma once
#include <vector>

#include "core/Transform.h"
#include "editors/worldcommands/WorldEditorCommand.h"

// "translate", "rotate" or "scale": a finished gizmo move of the selected
// objects, from their committed poses to their current ones. Keys stay as
// they are; only the poses (and the static keys of unanimated channels) move.
class TransformObjectCommand : public WorldEditorCommand {
public:
    // Built after the move: one pose pair per live selected object.
    TransformObjectCommand(WorldEditor* editor, const std::string& name);

    void Do() override;
    void Undo() override;

    std::vector<Transform> m_After;
    std::vector<Transform> m_Before;

private:
    void Apply(const std::vector<Transform>& poses);
};
