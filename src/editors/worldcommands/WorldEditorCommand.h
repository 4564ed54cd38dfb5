#pragma once
#include <string>

#include "editors/EditorCommand.h"
#include "editors/worldcommands/WorldSelectionSnapshot.h"

class WorldEditor;

// An undoable edit of the world's objects or groups, made with the selection
// of its moment.
class WorldEditorCommand : public EditorCommand {
public:
    WorldEditorCommand(WorldEditor* editor, const std::string& name);

    void Do() override = 0;
    void Undo() override = 0;

    // The editor's selection becomes the one this command was made with.
    void RestoreSelection() const { m_Snapshot.Restore(); }

    WorldEditor* m_Editor;
    WorldSelectionSnapshot m_Snapshot;
};
